// Navigation maps: item placement from the map rows, the stop at a missing parent, feature
// switches, the counting rules of the badges, badges on the map and the main window, the
// fade-out and the module path pop-up.
#include "../login/LoginTestSupport.h"

#include "client/maps/MapControls.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/maps/MapItems.h"
#include "client/maps/ModulePath.h"
#include "client/maps/RecordCountGetters.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ModuleWindowClass.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"
#include "core/util/DateFormat.h"

#include <QLabel>

#include <memory>

namespace tessaro::test {
namespace {

// Map rows and modules made up for the placement rules.
class MapRows
{
public:
    // Columns follow the indices used in add: 0 map, 1 serial, 2 parent, 3 module, 4 control type,
    // 5 direction, 6 and 7 offsets, 8 and 9 arrow flags, 10 arrow picture, 11 caption, 12 hot key,
    // 13 and 14 size in cells.
    MapRows()
        : rows({FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32), FieldDef::make(QStringLiteral("SerialNo"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("ParentSerialNo"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("SubModuleNo"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("ControlTypeNo"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("ArrowTypeNo"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("LeftOffset"), FieldKind::Int32), FieldDef::make(QStringLiteral("TopOffset"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("ArrowVisible"), FieldKind::Bool),
                FieldDef::make(QStringLiteral("ArrowIsOpposite"), FieldKind::Bool),
                FieldDef::make(QStringLiteral("ArrowImageIndex"), FieldKind::Text), FieldDef::make(QStringLiteral("Caption"), FieldKind::Text),
                FieldDef::make(QStringLiteral("HotKey"), FieldKind::Text), FieldDef::make(QStringLiteral("Width"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("Height"), FieldKind::Int32)})
    {
        // Three modules with pictures 40, 41 and 0; 503 has no picture of its own.
        addModule(501, QStringLiteral("frmGoods"), QStringLiteral("商品"), 40);
        addModule(502, QStringLiteral("frmColor"), QStringLiteral("颜色"), 41);
        addModule(503, QStringLiteral("frmPurchaseOrder"), QStringLiteral("采购订单"), 0);
        // Unknown numbers such as 999 get null, which is what makes such a row a decoration.
        sources.moduleOf = [this](int no) -> const TModuleClass * {
            for (const auto &m : modules) {
                if (m->ModuleNo == no)
                    return m.get();
            }
            return nullptr;
        };
        // Type 1 is a label and every other type is a button; add always writes 1.
        sources.controlTypeCode = [](int no) { return no == 1 ? QStringLiteral("Label") : QStringLiteral("Button"); };
        sources.arrowType = [](int no) {
            static const QStringList codes{QString(), QStringLiteral("Left"), QStringLiteral("Up"), QStringLiteral("Right"),
                                           QStringLiteral("Down"), QStringLiteral("Sideways")};
            // An arrow type's code comes from the list, with an empty code for 0 or for any number
            // outside the list; its two pictures are 80 + number and 90 + number, so "Down" (4)
            // has 84 and 94.
            return MapArrowType{codes.value(no), 80 + no, 90 + no};
        };
        // Only module 503 has a count getter, so only its item gets a badge.
        sources.hasCountGetter = [](int no) { return no == 503; };
        sources.translate = [](const QString &t) { return t; };
    }

    void addModule(int no, const QString &code, const QString &name, int image)
    {
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = no;
        m->ModuleCode = code;
        m->ModuleName = name;
        m->ImageIndex = image;
        m->VisibleFlag = true;
        modules.push_back(std::move(m));
    }

    // serial, parent, module, direction, arrow, offsets, size.
    void add(int serial, int parent, int module, int direction, bool arrow = false, QPoint offset = {}, QSize cells = {},
             const QString &arrowImage = QString(), bool opposite = false)
    {
        // Every row belongs to map 7000 and has an empty caption and hot key, so captions come
        // from the module names.
        const int r = rows.appendRow();
        rows.setInt32(r, 0, 7000);
        rows.setInt32(r, 1, serial);
        rows.setInt32(r, 2, parent);
        rows.setInt32(r, 3, module);
        rows.setInt32(r, 4, 1);
        rows.setInt32(r, 5, direction);
        rows.setInt32(r, 6, offset.x());
        rows.setInt32(r, 7, offset.y());
        rows.setBool(r, 8, arrow);
        rows.setBool(r, 9, opposite);
        rows.setText(r, 10, arrowImage);
        rows.setText(r, 11, QString());
        rows.setText(r, 12, QString());
        rows.setInt32(r, 13, cells.width());
        rows.setInt32(r, 14, cells.height());
    }

    const MapItemRecordType *item(const MapItemBuild &build, int serial) const
    {
        // Returns null when the build left the row out, which the tests use to check where a build
        // stopped.
        for (const MapItemRecordType &i : build.items) {
            if (i.SerialNo == serial)
                return &i;
        }
        return nullptr;
    }

    DataSet rows;
    std::vector<std::unique_ptr<TModuleClass>> modules;
    MapItemSources sources;
};

TEST(MapItems, PlacementSizesArrowsAndDecorations)
{
    // Widths of 0 and 1 cell are both 88; each further cell adds 108 across (3 cells give 304) and
    // 112 down (2 cells give 192).
    EXPECT_EQ(MapItemWidth(0), 88);
    EXPECT_EQ(MapItemWidth(1), 88);
    EXPECT_EQ(MapItemHeight(1), 80);
    EXPECT_EQ(MapItemWidth(3), 304);
    EXPECT_EQ(MapItemHeight(2), 192);

    MapRows map;
    map.add(1, 0, 501, 0);                                             // at the centre
    map.add(2, 0, 503, 4, true, QPoint(5, -3), QSize(3, 2));           // "Down" of the centre
    map.add(3, 2, 999, 5);                                             // a decoration, unknown direction
    map.add(4, 1, 501, 1, true, {}, {}, QString(), true);              // "Left", opposite arrow
    map.add(5, 1, 501, 2, true, {}, {}, QStringLiteral("12"));         // "Up", explicit arrow picture
    map.add(6, 1, 501, 3, true, {}, {}, QStringLiteral("x"));          // "Right", a picture that is no number
    // Rows are built in order; the centre row has no parent and lands at (512, 256).
    const MapItemBuild build = InitMapItems(7000, map.rows, map.sources);
    ASSERT_TRUE(build.error.isEmpty());

    const MapItemRecordType *centre = map.item(build, 1);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(QPoint(centre->Left, centre->Top), QPoint(512, 256));
    EXPECT_EQ(QSize(centre->Width, centre->Height), QSize(88, 80));
    EXPECT_EQ(centre->Caption, QStringLiteral("商品"));
    EXPECT_EQ(centre->Name, QStringLiteral("dynamic_Label_frmGoods_0"));

    const MapItemRecordType *down = map.item(build, 2);
    ASSERT_NE(down, nullptr);
    // "Down" places the child one cell (112) below its parent, at 256 + 112 = 368, and then the
    // row's offset (5, −3) is added.
    EXPECT_EQ(QPoint(down->Left, down->Top), QPoint(512 + 5, 368 - 3));
    EXPECT_EQ(QSize(down->Width, down->Height), QSize(304, 192));
    // Its arrow: parent + the arrow offset of "Down", the arrow type's picture.
    const MapItemRecordType &arrow = build.items.at(down->Index - 1);
    EXPECT_EQ(arrow.Name, QStringLiteral("dynamic_Image_") + QString::number(arrow.Index));
    EXPECT_EQ(QPoint(arrow.Left, arrow.Top), QPoint(512 + 24, 256 + 80));
    EXPECT_EQ(arrow.ImageIndex, 84);
    // A counted module gets a badge shape and label at left + 60.
    const MapItemRecordType &shape = build.items.at(down->Index + 1);
    const MapItemRecordType &label = build.items.at(down->Index + 2);
    EXPECT_TRUE(shape.IsMessageCountControl);
    EXPECT_EQ(shape.ControlTypeCode, QStringLiteral("Shape"));
    EXPECT_EQ(label.Name, QStringLiteral("dynamicLabel_frmPurchaseOrder_MessageCount_") + QString::number(label.Index));
    EXPECT_EQ(QPoint(label.Left, label.Top), QPoint(down->Left + 60, down->Top));
    EXPECT_EQ(label.Color, QStringLiteral("16777215"));

    // A number that is no module stays, captionless, on its parent (unknown direction).
    const MapItemRecordType *decoration = map.item(build, 3);
    ASSERT_NE(decoration, nullptr);
    EXPECT_TRUE(decoration->Caption.isEmpty());
    // Direction 5 has a code but no placement, so the decoration takes its parent's position
    // unchanged.
    EXPECT_EQ(QPoint(decoration->Left, decoration->Top), QPoint(down->Left, down->Top));

    // The opposite arrow of "Left" (1) uses the second picture, 90 + 1 = 91; an explicit numeric
    // picture wins, and text that is no number gives −1.
    EXPECT_EQ(build.items.at(map.item(build, 4)->Index - 1).ImageIndex, 91);   // opposite of "Left"
    EXPECT_EQ(build.items.at(map.item(build, 5)->Index - 1).ImageIndex, 12);   // explicit
    EXPECT_EQ(build.items.at(map.item(build, 6)->Index - 1).ImageIndex, -1);   // not a number
    const MapItemRecordType &upArrow = build.items.at(map.item(build, 5)->Index - 1);
    // An "Up" arrow sits 32 above its parent, against 80 below it for "Down".
    EXPECT_EQ(QPoint(upArrow.Left, upArrow.Top), QPoint(512 + 24, 256 - 32));
    // The module icon of an item with a picture: 32 x 32 at left + 24.
    const MapItemRecordType &icon = build.items.at(centre->Index + 1);
    EXPECT_EQ(icon.Name, QStringLiteral("dynamicImage_frmGoods_1"));
    EXPECT_EQ(QPoint(icon.Left, icon.Top), QPoint(512 + 24, 256));
}

// An item whose module has no picture shows the map's picture as its icon.
TEST(MapItems, AModuleWithoutAPictureShowsTheMapsPicture)
{
    MapRows map;
    // Registers the map itself as a module with picture 303, so an item module with picture 0
    // inherits the map's picture for both itself and its icon.
    map.addModule(7000, QStringLiteral("frmMapTest"), QStringLiteral("测试"), 303);
    map.add(1, 0, 503, 0);  // frmPurchaseOrder, image 0
    const MapItemBuild build = InitMapItems(7000, map.rows, map.sources);
    ASSERT_TRUE(build.error.isEmpty());
    const MapItemRecordType *order = map.item(build, 1);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->ImageIndex, 303);
    const MapItemRecordType &icon = build.items.at(order->Index + 1);
    EXPECT_EQ(icon.Name, QStringLiteral("dynamicImage_frmPurchaseOrder_1"));
    EXPECT_EQ(icon.ImageIndex, 303);
}

TEST(MapItems, AMissingParentStopsTheMapAndColourModulesLeaveWithTheColours)
{
    MapRows map;
    map.add(1, 0, 501, 0);
    // Row 2 names parent 3, which only comes later in the rows, so the build stops with an error
    // there: row 1 is kept and row 3, after the stop, is never built. A parent must therefore come
    // before its children.
    map.add(2, 3, 501, 3);
    map.add(3, 0, 501, 4);
    const MapItemBuild build = InitMapItems(7000, map.rows, map.sources);
    EXPECT_EQ(build.error, QStringLiteral("TfrmBaseMap_InitMapItem: ParentSerialNo [3] of SerialNo [2] is not found."));
    EXPECT_NE(map.item(build, 1), nullptr);
    EXPECT_EQ(map.item(build, 3), nullptr);

    MapRows colours;
    colours.add(1, 0, 501, 0);
    colours.add(2, 1, 502, 3);
    // With the goods colour feature off, the item for the colour module is dropped; with it on,
    // the same rows build it.
    colours.sources.goodsColorEnabled = false;
    const MapItemBuild without = InitMapItems(7000, colours.rows, colours.sources);
    EXPECT_EQ(colours.item(without, 2), nullptr);
    colours.sources.goodsColorEnabled = true;
    EXPECT_NE(colours.item(InitMapItems(7000, colours.rows, colours.sources), 2), nullptr);
}

TEST(MapCounts, CountingRules)
{
    // The last day of February in a year without a leap day: a leap-day birthday counts today, as
    // does a birthday on this same day; one on the next day does not, and neither does the row
    // with no date.
    const QDate today(2025, 2, 28);
    DataSet people({FieldDef::make(QStringLiteral("BirthDate"), FieldKind::DateTime)});
    for (const QDate &d : {QDate(1992, 2, 29), QDate(1990, 2, 28), QDate(1990, 3, 1)}) {
        const int r = people.appendRow();
        people.setDateTime(r, 0, makeDateTime(d));
    }
    people.appendRow();
    EXPECT_EQ(CountBirthdays(people, today), 2);

    DataSet contacts({FieldDef::make(QStringLiteral("NextContactDatetime"), FieldKind::DateTime),
                      FieldDef::make(QStringLiteral("NextContactFinishFlag"), FieldKind::Bool)});
    const QDateTime now = makeDateTime(today, QTime(12, 0));
    for (const auto &[when, finished] : QList<QPair<QDateTime, bool>>{{now.addSecs(-60), false}, {now.addSecs(-60), true},
                                                                     {now.addSecs(60), false}}) {
        const int r = contacts.appendRow();
        contacts.setDateTime(r, 0, when);
        contacts.setBool(r, 1, finished);
    }
    // Only the contact that is past and unfinished counts; a finished one or a future one does
    // not.
    EXPECT_EQ(CountOverdueContacts(contacts, now), 1);

    DataSet stock({FieldDef::make(QStringLiteral("Quantity"), FieldKind::Int32), FieldDef::make(QStringLiteral("MinQuantityLimit"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("MaxQuantityLimit"), FieldKind::Int32)});
    // quantity, min, max: below min, above max, limits of 0 ignored, inside.
    for (const auto &[q, low, high] : QList<std::tuple<int, int, int>>{{1, 5, 0}, {50, 0, 20}, {0, 0, 0}, {10, 5, 20}}) {
        const int r = stock.appendRow();
        stock.setInt32(r, 0, q);
        stock.setInt32(r, 1, low);
        stock.setInt32(r, 2, high);
    }
    // 1 below a minimum of 5 and 50 above a maximum of 20 count; a limit of 0 is not checked, so
    // the row with all zeros and the row inside its limits do not count.
    EXPECT_EQ(CountStockOutOfLimits(stock, QStringLiteral("Quantity")), 2);

    // Shelf lives of 10, 20 and 31 days count with 1, 2 and 3 days left, not with 2, 3 and 4.
    DataSet batches({FieldDef::make(QStringLiteral("ProductionDate"), FieldKind::DateTime),
                     FieldDef::make(QStringLiteral("ShelfLifeDays"), FieldKind::Int32)});
    auto addBatch = [&](int shelfLife, int daysLeft) {
        const int r = batches.appendRow();
        // Production date = today + days left − shelf life; with a shelf life of 10 and 1 day
        // left, the batch was produced 9 days ago.
        batches.setDateTime(r, 0, makeDateTime(today.addDays(daysLeft - shelfLife)));
        batches.setInt32(r, 1, shelfLife);
    };
    addBatch(10, 1);
    addBatch(20, 2);
    addBatch(31, 3);
    addBatch(10, -5);   // expired
    // Each batch with 1, 2 and 3 days left counts, and so does the expired batch, which gives 4;
    // one day more on each gives 0.
    EXPECT_EQ(CountNearExpiry(batches, today), 4);
    batches.clearRows();
    addBatch(10, 2);
    addBatch(20, 3);
    addBatch(31, 4);
    EXPECT_EQ(CountNearExpiry(batches, today), 0);
    // Without a shelf life of its own the row takes the goods'.
    const int r = batches.appendRow();
    batches.setDateTime(r, 0, makeDateTime(today.addDays(-9)));
    // The new row has no shelf life of its own, so the getter supplies 10; produced 9 days ago, it
    // has 1 day left and is the only row counted.
    EXPECT_EQ(CountNearExpiry(batches, today, [](int) { return 10; }), 1);
}

TEST(MapColours, BackgroundsAreLightened)
{
    // Black lightens to grey 141, while a colour already as light as grey 200 stays unchanged.
    EXPECT_EQ(LightMapColour(QColor(0, 0, 0)), QColor(141, 141, 141));
    EXPECT_EQ(LightMapColour(QColor(200, 200, 200)), QColor(200, 200, 200));
    // Stored colours are decimal text; "255" comes out as the lightened form of pure red, and
    // empty text gives an invalid colour.
    EXPECT_EQ(StoredMapColour(QStringLiteral("255")), LightMapColour(QColor(255, 0, 0)));
    EXPECT_FALSE(StoredMapColour(QString()).isValid());
}

class MapWindowTest : public ClientFixture
{
protected:
    void TearDown() override
    {
        // Clears the count getters the tests registered before the base class tears the windows
        // down.
        ClearRecordCountGetters();
        ClientFixture::TearDown();
    }
};

TEST_F(MapWindowTest, BadgesOnTheMapAndTheMenuFadeOutAndModulePath)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    const TModuleClass *order = GetModuleByCode(u"frmPurchaseOrder");
    ASSERT_NE(order, nullptr);
    ClearRecordCountGetters();
    int count = 99;
    // The getter reads count by reference, so later changes to count show up at the next refresh.
    RegisterRecordCountGetter(order->ModuleNo, [&count](int) { return count; });
    auto *map = qobject_cast<TfrmBaseMap *>(main->OpenMenuMap(QStringLiteral("frmMapPurchase")));
    ASSERT_NE(map, nullptr);
    QLabel *badge = nullptr;
    for (QLabel *l : map->findChildren<QLabel *>()) {
        if (l->objectName().startsWith(QLatin1String("dynamicLabel_frmPurchaseOrder_MessageCount_")))
            badge = l;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(map->RefreshBadges(), 99);
    EXPECT_TRUE(badge->isVisible());
    // The same total shows differently: above a limit the map badge shows "99+", while the menu
    // badge shows the number as it is.
    EXPECT_EQ(badge->text(), QStringLiteral("99+"));
    auto *menuBadge = main->findChild<QLabel *>(QStringLiteral("dynamicLabel_frmMapPurchase_MessageCount"));
    ASSERT_NE(menuBadge, nullptr);
    EXPECT_TRUE(menuBadge->isVisible());
    EXPECT_EQ(menuBadge->text(), QStringLiteral("99"));
    count = 0;
    // A total of 0 hides both badges.
    EXPECT_EQ(RefreshMapBadges(QStringLiteral("frmMapPurchase")), 0);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(menuBadge->isVisible());

    // The refresh count-down: the caption shows the seconds; at 0 the badges refresh.
    map->CountDownTick();
    EXPECT_EQ(map->btnRefresh->text(), QStringLiteral("刷新 (599 s)"));
    count = 3;
    map->CountDownToRefresh = 1;
    // A tick that reaches 0 refreshes the badges and restarts the count at 600.
    map->CountDownTick();
    EXPECT_EQ(map->CountDownToRefresh, 600);
    EXPECT_EQ(badge->text(), QStringLiteral("3"));

    // Fade-out: 255 steps, then the map hides; showing it again restores it.
    map->move(5000, 5000);
    // 254 steps leave the alpha at 1; the 255th step hides the map, stops the fading and puts the
    // alpha back to 255, so showing the map again shows it whole.
    map->StartAutoTransparent();
    for (int i = 0; i < 254; ++i)
        map->ProcAutoTransparent();
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->alpha(), 1);
    map->ProcAutoTransparent();
    EXPECT_FALSE(map->isVisible());
    EXPECT_FALSE(map->isFading());
    EXPECT_EQ(map->alpha(), 255);

    // The module path: one button per entry, an arrow before all but the first.
    TModulePathPopup *popup = ModulePathPopup();
    ASSERT_NE(popup, nullptr);
    // The module path is comma-separated; empty pieces are skipped, and at least two entries are
    // needed for an arrow to appear.
    const int entries = int(order->ModulePath.split(u',', Qt::SkipEmptyParts).size());
    ASSERT_GE(entries, 2);
    popup->ShowModulePath(*order, QPoint(400, 300));
    for (int k = 0; k < popup->buttons().size(); ++k) {
        // The popup may hold more buttons than entries; only the first entries are shown, and each
        // shown button but the first has an arrow before it.
        EXPECT_EQ(popup->buttons().at(k)->isVisible(), k < entries) << k;
        if (k > 0) {
            EXPECT_EQ(popup->arrows().at(k)->isVisible(), k < entries) << k;
        }
    }
    EXPECT_EQ(popup->buttons().at(entries - 1)->text(), QStringLiteral("采购管理"));
    // The popup is exactly as wide as the right edge of its last shown button.
    EXPECT_EQ(popup->width(), popup->buttons().at(entries - 1)->geometry().right() + 1);
}

TEST(MapPlacement, FloatingWindowsStayOnTheScreen)
{
    // The window goes under the anchor (10 + 20 = 30) and is centred on it: 120 − 100 = 20. It is
    // pushed right to 0 at the left edge, and left to 1000 − 200 = 800 where 980 − 100 = 880 would
    // pass the right edge.
    EXPECT_EQ(FloatWindowPosition(QRect(100, 10, 40, 20), QSize(200, 100), 1000), QPoint(20, 30));
    EXPECT_EQ(FloatWindowPosition(QRect(0, 10, 40, 20), QSize(200, 100), 1000), QPoint(0, 30));
    EXPECT_EQ(FloatWindowPosition(QRect(960, 10, 40, 20), QSize(200, 100), 1000), QPoint(800, 30));
}

}
}

namespace tessaro::test {
namespace {

// An item whose kind of window this version does not offer is greyed with the reason as its tool
// tip: a click or its hot key opens nothing and shows no message, and the map stays. The rule
// asks the window factory, so an item comes back as soon as its class is registered.
TEST_F(MapWindowTest, AnItemWhoseWindowIsNotOfferedIsDisabledWithATip)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    ASSERT_TRUE(IsFormClassRegistered(QStringLiteral("TfrmBaseOrder")));
    EXPECT_TRUE(IsModuleWindowAvailable(QStringLiteral("frmPurchaseOrder")));
    EXPECT_TRUE(IsModuleWindowAvailable(QStringLiteral("frmGoodsEdit")));
    EXPECT_FALSE(IsModuleWindowAvailable(QStringLiteral("frmNoSuchModule")));
    // Unregistering the class is enough to make purchase orders unavailable; the next test's SetUp
    // registers it again, since only classes not yet registered are added.
    UnregisterFormClass(QStringLiteral("TfrmBaseOrder"));
    EXPECT_FALSE(IsModuleWindowAvailable(QStringLiteral("frmPurchaseOrder")));
    // The map is opened after the unregister, so its items are built with the order window already
    // unavailable.
    TfrmBase *map = main->OpenMenuMap(QStringLiteral("frmMapPurchase"));
    ASSERT_NE(map, nullptr);
    TClickLabel *item = nullptr;
    for (TClickLabel *l : map->findChildren<TClickLabel *>()) {
        if (l->isVisible() && l->text().startsWith(QStringLiteral("采购订单")))
            item = l;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // The tool tip ends with the sentence that gives the reason.
    EXPECT_TRUE(item->toolTip().endsWith(QStringLiteral("此功能在本版本中尚未提供。"))) << item->toolTip().toStdString();
    // A base-data item of the same map stays enabled.
    bool someEnabled = false;
    for (TClickLabel *l : map->findChildren<TClickLabel *>())
        someEnabled = someEnabled || (l->isVisible() && l->isEnabled());
    EXPECT_TRUE(someEnabled);
    // Neither the click nor the item's hot key may raise a message, open a tab or hide the map.
    clickThroughWindow(item, item->rect().center());
    DispatchHotKey(map, Qt::Key_P, Qt::NoModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(main->tabNames().isEmpty());
    EXPECT_TRUE(map->isVisible());
}

TEST_F(MapWindowTest, TheHotKeyOfAnItemOpensItsModuleAsATab)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    TfrmBase *map = main->OpenMenuMap(QStringLiteral("frmMapPurchase"));
    ASSERT_NE(map, nullptr);
    // "采购订单 (P)": the purchase order item carries the hot key P.
    EXPECT_TRUE(DispatchHotKey(map, Qt::Key_P, Qt::NoModifier));
    EXPECT_EQ(main->tabNames(), QStringList{QStringLiteral("frmPurchaseOrder")});
    EXPECT_FALSE(map->isVisible());
}

}
}
