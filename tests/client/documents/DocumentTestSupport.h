#pragma once

// A real server with a fresh account set, the client logged in as the administrator, a supplier,
// two goods with a colour and a size, and the document window class registered.

#include "client/basedata/BaseDataServerFixture.h"

#include "client/documents/OrderDocument.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/grid/TDBGrid.h"

#include <QPushButton>

namespace tessaro::test {

class DocumentTest : public BaseDataServerTest
{
protected:
    void SetUp() override { startAndLogIn(QStringLiteral("docs")); }

    void TearDown() override
    {
        TfrmBaseOrder::setPrintHook({});
        BaseDataServerTest::TearDown();
    }

    // Supplier, goods type, colour, size and two goods; the keys.
    void addTradeBasics()
    {
        supplier = addRecord("frmSupplier", {{QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                                             {QStringLiteral("SupplierName"), QStringLiteral("甲供应商")}});
        basics = addGoodsBasics();
        for (const char *code : {"G1", "G2"})
            goods << addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QString::fromLatin1(code)},
                                            {QStringLiteral("GoodsName"), QStringLiteral("衬衫") + QString::fromLatin1(code)},
                                            {QStringLiteral("GoodsTypeNo"), basics.goodsType},
                                            {QStringLiteral("SizeTypeNo"), QStringLiteral("1")}});
    }

    // The values of a purchase line of goods `g`.
    QHash<QString, QVariant> line(int g, int quantity, const QString &price = QStringLiteral("10")) const
    {
        const Currency q = *Currency::fromUnits(quantity);
        const Currency p = *Currency::parse(price);
        return {{QStringLiteral("GoodsNo"), goods.value(g).toInt()},
                {QStringLiteral("ColorNo"), basics.red.toInt()},
                {QStringLiteral("SizeNo"), basics.sizes.value(0).toInt()},
                {QStringLiteral("Quantity"), q.toString()},
                {QStringLiteral("Price"), p.toString()},
                {QStringLiteral("Amount"), (*q.checkedMul(p)).toString()}};
    }

    const TModuleClass &moduleOf(const char *code) { return *GetModuleByCode(QString::fromLatin1(code)); }

    // A document window of the module, shown as a free window.
    TfrmBaseOrder *openWindow(const char *code)
    {
        RegisterDocumentWindowClass();
        TfrmBase *form = nullptr;
        EXPECT_TRUE(CreateModuleForm(form, QString::fromLatin1(code)));
        auto *order = qobject_cast<TfrmBaseOrder *>(form);
        if (!order)
            return nullptr;
        order->MP = FindModuleByCode(QString::fromLatin1(code));
        order->showFree();
        waitFor([order] { return order->FormIsInitialized; });
        return order;
    }

    // The button's hot key pressed through the window (its caption ends with the key).
    static void pressButtonKey(QWidget *window, QAbstractButton *button)
    {
        const HotKey key = hotKeyOfCaption(button->text());
        ASSERT_NE(key.key, 0) << button->text().toStdString();
        keyThroughWindow(window, key.key, key.modifiers);
        QApplication::processEvents();
    }

    static QString cell(const DataSet &d, const char *field, int row = 0)
    {
        const int c = d.fieldIndex(QString::fromLatin1(field));
        return c < 0 || row >= d.rowCount() || d.isNull(row, c) ? QString() : d.keyText(row, c);
    }

    static Currency money(const DataSet &d, const char *field, int row = 0)
    {
        return OrderDocument::number(d, row, d.fieldIndex(QString::fromLatin1(field))).value_or(Currency::fromRaw(-1));
    }

    QString supplier;
    GoodsBasics basics;
    QStringList goods;
};

}
