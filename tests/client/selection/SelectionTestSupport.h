/*
 * Builds goods rows for the selection tests and serves them to the selection lists and the module
 * look-up, keyed by module code. smallGoods gives eight fixed rows whose row index is GoodsNo
 * minus one, and generatedGoods builds large libraries by formula. goodsSource wraps a DataSet
 * into a SelectionSource that only points at the rows, so the DataSet must outlive every list
 * using it. A test registers sources in SelectionFixture::sources before opening a selection.
 * whenModalShows then drives the modal list once it appears, and can be nested for a selection
 * started from inside another.
 */
#pragma once

// Goods rows for the selection tests: a small Chinese sample and generated libraries, served to
// the selection lists through the source provider; a local data folder for the recent-selection
// files and the recent logs.

#include "client/windows/WindowTestSupport.h"

#include "client/selection/SelectionSource.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/WindowList.h"
#include "core/data/DataSet.h"

#include <QTimer>

#include <functional>
#include <map>

namespace tessaro::test {

constexpr int GoodsModuleNo = 11006;

inline DataSet goodsStructure()
{
    // Six fields; GoodsNo alone is the key field, and the tests return it as the chosen key text.
    return DataSet({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32, FieldKey),
                    FieldDef::make(QStringLiteral("GoodsCode"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("GoodsTypeNo"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("RetailPrice"), FieldKind::Currency),
                    FieldDef::make(QStringLiteral("StopFlag"), FieldKind::Bool)});
}

inline void appendGoods(DataSet &d, int no, const QString &code, const QString &name, int type, const char *price)
{
    const int r = d.appendRow();
    d.setInt32(r, 0, no);
    d.setText(r, 1, code);
    d.setText(r, 2, name);
    d.setInt32(r, 3, type);
    // The price text must parse, because the optional result is dereferenced without a check.
    d.setCurrency(r, 4, *Currency::parse(QString::fromLatin1(price)));
    d.setBool(r, 5, false);
}

// Eight goods of a clothing shop.
inline DataSet smallGoods()
{
    // Rows are appended in GoodsNo order, so row index r holds GoodsNo r+1; tests rely on this,
    // for example row 3 being CS002 with key 4.
    DataSet d = goodsStructure();
    appendGoods(d, 1, QStringLiteral("TX001"), QStringLiteral("红色棉质T恤"), 1, "59.00");
    appendGoods(d, 2, QStringLiteral("TX002"), QStringLiteral("白色棉质T恤"), 1, "59.00");
    appendGoods(d, 3, QStringLiteral("CS001"), QStringLiteral("蓝色牛津衬衫"), 2, "129.00");
    appendGoods(d, 4, QStringLiteral("CS002"), QStringLiteral("白色亚麻衬衫"), 2, "159.00");
    appendGoods(d, 5, QStringLiteral("KZ001"), QStringLiteral("黑色休闲长裤"), 3, "199.00");
    appendGoods(d, 6, QStringLiteral("KZ002"), QStringLiteral("卡其色工装裤"), 3, "219.00");
    appendGoods(d, 7, QStringLiteral("WT001"), QStringLiteral("灰色羊毛外套"), 4, "499.00");
    appendGoods(d, 8, QStringLiteral("tx003"), QStringLiteral("儿童彩色T恤"), 1, "39.00");
    d.setKeyColumns({0});
    return d;
}

// Generated goods: codes "G0000001" ..., names made of a colour, a material and a kind
// ("红色棉质衬衫"), prices and types cycling.
inline DataSet generatedGoods(int count)
{
    // Example for i=49: colour 49%8=1 gives 白色, material (49/8)%6=0 gives 棉质, kind (49/48)%7=1
    // gives T恤; the name is 白色棉质T恤49 and the code G0000049.
    static const char *const colours[] = {"红色", "白色", "黑色", "蓝色", "灰色", "卡其色", "藏青", "米白"};
    static const char *const materials[] = {"棉质", "亚麻", "羊毛", "真丝", "涤纶", "牛仔"};
    static const char *const kinds[] = {"衬衫", "T恤", "长裤", "外套", "裙子", "夹克", "毛衣"};
    DataSet d = goodsStructure();
    d.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const int r = d.appendRow();
        d.setInt32(r, 0, i);
        // The number is padded to seven digits with zeros, so codes keep one length up to 9999999
        // rows.
        d.setText(r, 1, QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')));
        d.setText(r, 2, QString::fromUtf8(colours[i % 8]) + QString::fromUtf8(materials[(i / 8) % 6])
                            + QString::fromUtf8(kinds[(i / 48) % 7]) + QString::number(i % 97));
        d.setInt32(r, 3, i % 5 + 1);
        // The raw value cycles with i%1000, so prices repeat every thousand rows; every tenth row
        // is flagged as stopped.
        d.setCurrency(r, 4, Currency::fromRaw(qint64(i % 1000) * 10000));
        d.setBool(r, 5, i % 10 == 0);
    }
    d.setKeyColumns({0});
    return d;
}

inline SelectionSource goodsSource(const DataSet &rows, quint64 version = 1)
{
    SelectionSource s;
    s.moduleNo = GoodsModuleNo;
    s.moduleCode = QStringLiteral("frmGoods");
    s.moduleName = QStringLiteral("商品");
    s.keyFields = QStringLiteral("GoodsNo");
    s.codeField = QStringLiteral("GoodsCode");
    s.nameField = QStringLiteral("GoodsName");
    // Only a pointer is kept, so the DataSet passed in must live as long as the source and any
    // list showing it.
    s.rows = &rows;
    s.version = version;
    // Each entry names a field index of the rows and a title; the list shows code, name and price,
    // with the price at list column 2 used by sortByColumn(2).
    s.columns = {{1, QStringLiteral("商品编码"), 96}, {2, QStringLiteral("商品名称"), 160}, {4, QStringLiteral("零售价"), 72}};
    setDefaultSelectionColumns(s);
    return s;
}

// Serves the given sources by module code; module numbers are found through the window module
// look-up.
class SelectionFixture : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Returns a copy of the registered source by module code, or nothing for an unknown code.
        setSelectionSourceProvider([this](const QString &code) -> std::optional<SelectionSource> {
            const auto it = sources.find(code);
            if (it == sources.end())
                return std::nullopt;
            return it->second;
        });
        ModuleLookup lookup;
        lookup.byCode = [this](const QString &code) -> std::optional<ModuleInfo> {
            const auto it = sources.find(code);
            if (it == sources.end())
                return std::nullopt;
            // The same map answers module look-ups, so only codes registered in sources are known
            // modules.
            return ModuleInfo{it->second.moduleNo, code, it->second.moduleName, QStringLiteral("BaseData"), 0, false};
        };
        lookup.byNo = [this](int no) -> std::optional<ModuleInfo> {
            // Looks a module number up by a linear scan; unknown numbers such as 99999 give
            // nothing.
            for (const auto &[code, s] : sources) {
                if (s.moduleNo == no)
                    return ModuleInfo{no, code, s.moduleName, QStringLiteral("BaseData"), 0, false};
            }
            return std::nullopt;
        };
        setModuleLookup(lookup);
    }

    void TearDown() override
    {
        // Selectors are kept by design; free them so the next test starts without any.
        for (TfrmBase *form : ModuleWindows())
            delete form;
        // The provider holds a lambda capturing this fixture, so it is cleared before the fixture
        // goes away.
        setSelectionSourceProvider({});
        WindowTest::TearDown();
    }

    // Module code to source; tests fill it before calling the selection functions.
    std::map<QString, SelectionSource> sources;
};

// Runs `action` on the first visible modal window (other than `except`) found after the modal
// loop started.
inline void whenModalShows(std::function<void(QWidget *window)> action, QWidget *except = nullptr)
{
    auto *timer = new QTimer;
    // Polls every 10 ms; the timer only fires while an event loop runs, here the modal loop of the
    // window being waited for.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, except] {
        QWidget *modal = QApplication::activeModalWidget();
        // A window that is not yet visible, or the excepted outer window, is skipped until the
        // next tick.
        if (!modal || !modal->isVisible() || modal == except)
            return;
        // Stopping before the action keeps the check from running again while the action starts
        // its own modal loop; deleteLater frees the parentless timer.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

}
