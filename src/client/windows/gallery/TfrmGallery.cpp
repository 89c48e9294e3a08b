/*
 * Builds a window that shows the grid and date tools without a server, and the screenshot run that
 * captures it. makeGalleryDataSet fills a nine-field DataSet from a fixed row table and computes
 * each amount from price and quantity. TfrmGallery lays out a toolbar, a pair of date edits wired
 * to the quick date chooser, and a TDBGrid configured over that data set. RunGalleryScreenshots
 * sets a fixed server time, shows the gallery with a quick range applied, and writes three PNG
 * files (gallery, message dialog, chooser). Each failed file counts toward a non-zero exit code.
 */
#include "client/windows/gallery/TfrmGallery.h"

#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/dates/TfrmQuickSelectDate.h"
#include "client/windows/gallery/Screenshot.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridSearchBar.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/util/DateFormat.h"
#include "core/util/DateRangeRegistry.h"
#include "client/app/LoginState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

DataSet makeGalleryDataSet()
{
    // Field positions 0 to 8 in this list are the indices the loop writes to. Price and Amount
    // take their definitions from the SQL type numeric(18,2).
    DataSet ds({FieldDef::make(QStringLiteral("GoodsCode"), FieldKind::Text),
                FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text),
                FieldDef::make(QStringLiteral("ColorName"), FieldKind::Text),
                FieldDef::make(QStringLiteral("SizeName"), FieldKind::Text),
                FieldDef::make(QStringLiteral("Quantity"), FieldKind::Int32),
                *FieldDef::fromSqlType(QStringLiteral("Price"), QStringLiteral("numeric(18,2)")),
                *FieldDef::fromSqlType(QStringLiteral("Amount"), QStringLiteral("numeric(18,2)")),
                FieldDef::make(QStringLiteral("FinishPercent"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("OrderDate"), FieldKind::DateTime)});
    // price is text, parsed by Currency::parse; day is the day of the month of the order date.
    struct Row
    {
        const char *code;
        const char *name;
        const char *colour;
        const char *size;
        int quantity;
        const char *price;
        int finish;
        int day;
    };
    // finish values cover 0 (no bar), below 100, exactly 100 and above 100 (120), so the ratio
    // column shows each bar case.
    const Row rows[] = {
        {"100001", "纯棉圆领T恤", "白色", "M", 120, "39.90", 100, 3},
        {"100002", "纯棉圆领T恤", "黑色", "L", 80, "39.90", 75, 5},
        {"100003", "牛仔长裤", "深蓝", "32", 45, "129.00", 40, 8},
        {"100004", "羊毛针织衫", "米色", "XL", 30, "268.50", 120, 9},
        {"100005", "防风夹克", "军绿", "L", 25, "359.00", 10, 12},
        {"100006", "真丝衬衫", "浅粉", "S", 60, "199.99", 55, 15},
        {"100007", "休闲短裤", "卡其", "M", 150, "59.00", 90, 17},
        {"100008", "运动袜（三双装）", "灰色", "均码", 300, "25.80", 100, 20},
        {"100009", "羽绒马甲", "藏青", "XXL", 18, "429.00", 0, 22},
        {"100010", "亚麻连衣裙", "杏色", "M", 42, "318.00", 65, 26},
    };
    for (const Row &r : rows) {
        const int row = ds.appendRow();
        ds.setText(row, 0, QString::fromUtf8(r.code));
        ds.setText(row, 1, QString::fromUtf8(r.name));
        ds.setText(row, 2, QString::fromUtf8(r.colour));
        ds.setText(row, 3, QString::fromUtf8(r.size));
        ds.setInt32(row, 4, r.quantity);
        const Currency price = *Currency::parse(QString::fromLatin1(r.price));
        ds.setCurrency(row, 5, price);
        // Amount is price times quantity, rounded to 2 places; the first row gives 39.90 × 120 =
        // 4788.00.
        ds.setCurrency(row, 6, price.checkedMulInt(r.quantity)->rounded(2));
        ds.setInt32(row, 7, r.finish);
        // Every order is at 09:30 on its row's day.
        ds.setDateTime(row, 8, makeDateTime(QDate(2024, 5, r.day), QTime(9, 30)));
    }
    return ds;
}

// m_data is declared before m_grid, so it is built before the grid that later points at it.
TfrmGallery::TfrmGallery(QWidget *parent)
    : TfrmBase(parent)
    , m_data(makeGalleryDataSet())
    , m_grid(new TDBGrid(this))
    , m_begin(new QLineEdit(this))
    , m_end(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmGallery"));
    setWindowTitle(TranslateText("商品销售明细"));
    setWindowIcon(TfrmBaseImage::instance().icon(0));
    resize(1000, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    // Toolbar: buttons with hot keys in their captions.
    auto *toolbar = new QHBoxLayout;
    // The image numbers index TfrmBaseImage's icon set.
    const struct
    {
        const char *caption;
        int image;
    } buttons[] = {{"新增", 1}, {"修改", 2}, {"删除", 3}, {"保存", 12}, {"打印", 5}, {"导出", 6}};
    for (const auto &b : buttons) {
        // Each button gets the translated caption, a space and a hot-key label, requested in array
        // order.
        auto *button = new QPushButton(TranslateText(b.caption) + u' ' + NextFunctionKeyLabel(FunctionKeyCounter), this);
        button->setIcon(TfrmBaseImage::instance().icon(b.image));
        button->setIconSize(QSize(20, 20));
        toolbar->addWidget(button);
        addComponent(button);
    }
    toolbar->addStretch(1);
    layout->addLayout(toolbar);

    // Date search: begin, "~", end with the quick range button.
    auto *dates = new QHBoxLayout;
    auto *dateLabel = new QLabel(TranslateText("单据日期"), this);
    m_begin->setProperty("DateFormat", QStringLiteral("YYYY-MM-DD"));
    m_end->setProperty("DateFormat", QStringLiteral("YYYY-MM-DD"));
    // Only the begin edit carries a control-key label in its placeholder.
    m_begin->setPlaceholderText(QStringLiteral(">=") + NextCtrlKeyLabel(CtrlKeyCounter));
    m_end->setPlaceholderText(QStringLiteral("<="));
    m_begin->setFixedWidth(150);
    m_end->setFixedWidth(150);
    auto *tilde = new QLabel(QStringLiteral("~"), this);
    auto *quick = new QToolButton(this);
    quick->setIcon(TfrmBaseImage::instance().icon(156));
    quick->setToolTip(TranslateText("时间段"));
    // m_end is passed as the anchor, so the chooser opens under the end edit.
    connect(quick, &QToolButton::clicked, this,
            [this] { TfrmQuickSelectDate::instance().openFor(m_begin, m_end, m_end); });
    dates->addWidget(dateLabel);
    dates->addWidget(m_begin);
    dates->addWidget(tilde);
    dates->addWidget(m_end);
    dates->addWidget(quick);
    dates->addStretch(1);
    addComponent(dateLabel);
    addComponent(m_begin);
    addComponent(tilde);
    addComponent(m_end);
    addComponent(quick);
    layout->addLayout(dates);

    // The grid.
    m_grid->setDataSet(&m_data);
    // Left editable because clickEditButton refuses every column while the grid is read-only.
    m_grid->setReadOnly(false);
    // A '|' splits a title into two header levels. "(F5)" is what columnOfHotKey matches once
    // spaces are removed: "数量 (F5)" becomes "数量(F5)", which ends with "(F5)".
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } columns[] = {
        {"GoodsCode", "商品|编号", 80},     {"GoodsName", "商品|名称", 150}, {"ColorName", "规格|颜色", 60},
        {"SizeName", "规格|尺码", 60},      {"Quantity", "数量 (F5)", 70},   {"Price", "金额|单价", 90},
        {"Amount", "金额|金额", 110},        {"FinishPercent", "完成率%", 80}, {"OrderDate", "日期", 140},
    };
    for (const auto &c : columns) {
        const int field = m_data.fieldIndex(QString::fromLatin1(c.field));
        m_grid->setColumnTitle(field, QString::fromUtf8(c.title));
        m_grid->setColumnWidth(m_grid->gridColumn(field), c.width);
    }
    const int code = m_data.fieldIndex(u"GoodsCode");
    const int name = m_data.fieldIndex(u"GoodsName");
    const int quantity = m_data.fieldIndex(u"Quantity");
    const int amount = m_data.fieldIndex(u"Amount");
    const int finish = m_data.fieldIndex(u"FinishPercent");
    // The first non-None footer makes the footer strip visible. Count shows the visible row count;
    // Sum adds the Int32 quantity and the Currency amount.
    m_grid->setFooter(code, TDBGrid::FooterKind::Count);
    m_grid->setFooter(name, TDBGrid::FooterKind::Text, QStringLiteral("合计"));
    m_grid->setFooter(quantity, TDBGrid::FooterKind::Sum);
    m_grid->setFooter(amount, TDBGrid::FooterKind::Sum);
    m_grid->setColumnTitleStyle(name, QColor(Qt::red), true);
    m_grid->setColumnTitleStyle(amount, QColor(Qt::darkGray), false);
    // A lambda makes a non-empty std::function, so the name column counts as having an edit button
    // even though the handler does nothing.
    m_grid->setEditButton(name, [](TDBGrid *, const QModelIndex &) {});
    // Only non-null FinishPercent cells get a bar. The width is proportional and capped to the
    // cell: in an 80-px cell, 40% gives 32 px and 120% gives 96, capped to 80. The colour is
    // darker green above 100, light green at exactly 100 and pale green below.
    m_grid->setCellStyleHook([finish](const TDBGrid &grid, int row, int field, const QRect &rect, CellStyle &style) {
        if (field != finish || row < 0 || grid.dataSet()->isNull(row, field))
            return;
        const int percent = grid.dataSet()->int32Value(row, field);
        style.barWidth = std::min(rect.width(), int(std::lround(rect.width() * percent / 100.0)));
        style.barColour = percent == 100 ? QColor(128, 255, 128)
            : percent > 100             ? QColor(48, 200, 48)
                                        : QColor(200, 255, 200);
    });
    // Sort by ColorName ascending, then Amount descending.
    m_grid->setSortMarkers({SortKey{m_data.fieldIndex(u"ColorName"), false}, SortKey{amount, true}});
    m_grid->setSearchBarVisible(true);
    m_grid->searchBar()->edit()->setText(TranslateText("衬衫"));
    // The current cell is the second view row in the name column.
    m_grid->setCurrentIndex(m_grid->model()->index(1, m_grid->gridColumn(name)));
    addComponent(m_grid);
    layout->addWidget(m_grid, 1);
}

int RunGalleryScreenshots(const QString &fileName)
{
    // Qt's Fusion style looks the same on every platform.
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (DateRangeRegistry::instance().ranges().isEmpty())
        DateRangeRegistry::instance().registerStandardRanges();
    // The server time is fixed before any range is applied.
    loginState().ServerDateTime = makeDateTime(QDate(2024, 5, 26), QTime(10, 0));

    QTextStream err(stderr);
    int failures = 0;
    TfrmGallery gallery;
    gallery.showFree();
    QCoreApplication::processEvents();
    // Applies ThisMonth as if its panel were clicked. applyPanel hides the chooser again, so only
    // the gallery with its filled edits is grabbed.
    TfrmQuickSelectDate::instance().openFor(gallery.beginDateEdit(), gallery.endDateEdit());
    TfrmQuickSelectDate::instance().applyPanel(TfrmQuickSelectDate::instance().panelOfRange(QStringLiteral("ThisMonth")));
    if (!grabWidgetToPng(&gallery, fileName)) {
        err << "tessaro: cannot write " << fileName << '\n';
        ++failures;
    }

    TfrmMessageDialog dialog;
    TfrmMessageDialog::Request request;
    request.dialogType = TfrmMessageDialog::YesNoCancel;
    request.caption = TranslateText("询问");
    // The message and the detail break lines with "\r\n".
    request.message = TranslateText("数据未保存。") + QStringLiteral("\r\n") + TranslateText("是否要保存？");
    request.okCaption = TranslateText("保存");
    request.okImageIndex = 12;
    request.detail = TranslateText("商品销售明细") + QStringLiteral(": 100004 羊毛针织衫\r\n")
        + TranslateText("商品销售明细") + QStringLiteral(": 100009 羽绒马甲");
    dialog.prepare(request);
    dialog.show();
    const QString messageFile = siblingFileName(fileName, QStringLiteral("message"));
    if (!grabWidgetToPng(&dialog, messageFile)) {
        err << "tessaro: cannot write " << messageFile << '\n';
        ++failures;
    }
    dialog.hide();

    TfrmQuickSelectDate &chooser = TfrmQuickSelectDate::instance();
    // Opened again because applyPanel hid it; the grab shows it open.
    chooser.openFor(gallery.beginDateEdit(), gallery.endDateEdit());
    const QString datesFile = siblingFileName(fileName, QStringLiteral("dates"));
    if (!grabWidgetToPng(&chooser, datesFile)) {
        err << "tessaro: cannot write " << datesFile << '\n';
        ++failures;
    }
    chooser.hide();
    // Names are printed only when all three files were written. Each failure is reported but the
    // remaining files are still attempted, and any failure makes the exit code 1.
    if (failures == 0)
        QTextStream(stdout) << fileName << '\n' << messageFile << '\n' << datesFile << '\n';
    return failures == 0 ? 0 : 1;
}

}
