/*
 * Builds the list of things drawn on a navigation map from its detail rows. Every lookup goes
 * through a MapItemSources bundle of callbacks, so InitMapItems itself touches no global state;
 * ProgramMapItemSources fills that bundle from the running program. Each matching row appends, in
 * this order, an optional arrow picture, the item, an optional report icon, an optional module
 * icon and an optional badge shape with its label, each with Index equal to its list position.
 * Positions chain: a row is placed relative to the top-left corner of an earlier item whose
 * SerialNo it names as parent, or the map centre.
 */
#include "client/maps/MapItems.h"

#include "client/cache/SystemDataCache.h"
#include "client/maps/RecordCountGetters.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleTypeTests.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"

#include <QHash>

namespace tessaro {

namespace {

// The offset of a child item from its parent, and of the arrow picture from the parent.
struct Offsets
{
    QPoint item;
    QPoint arrow;
};

const QHash<QString, Offsets> &directionTable()
{
    // Straight directions step 112 pixels, diagonals 80 on each axis; e.g. Right puts the child at
    // parent + (112, 0) and its 32-pixel arrow at parent + (80, 24).
    static const QHash<QString, Offsets> table{
        {QStringLiteral("Left"), {{-112, 0}, {-32, 24}}},
        {QStringLiteral("LeftUp"), {{-80, -80}, {-16, -16}}},
        {QStringLiteral("LeftDown"), {{-80, 80}, {-16, 64}}},
        {QStringLiteral("Up"), {{0, -112}, {24, -32}}},
        {QStringLiteral("Right"), {{112, 0}, {80, 24}}},
        {QStringLiteral("RightUp"), {{80, -80}, {64, -16}}},
        {QStringLiteral("RightDown"), {{80, 80}, {64, 64}}},
        {QStringLiteral("Down"), {{0, 112}, {24, 80}}},
    };
    return table;
}

// A whole number of a cell; `fallback` for NULL, a missing column or a text that is no number.
int intCell(const DataSet &rows, int row, int column, int fallback = 0)
{
    // A column index below zero is a column that fieldIndex did not find.
    if (column < 0 || rows.isNull(row, column))
        return fallback;
    switch (rows.kind(column)) {
    case FieldKind::Bool:
        return rows.boolValue(row, column) ? 1 : 0;
    case FieldKind::Int32:
    case FieldKind::Int64:
        return int(rows.integerValue(row, column));
    default: {
        bool ok = false;
        // Other field kinds are parsed from their display text, e.g. " 12 " gives 12 and "abc"
        // gives the fallback.
        const int value = rows.displayText(row, column).trimmed().toInt(&ok);
        return ok ? value : fallback;
    }
    }
}

QString textCell(const DataSet &rows, int row, int column)
{
    // A missing column or a NULL cell gives an empty text.
    return column < 0 || rows.isNull(row, column) ? QString() : rows.displayText(row, column);
}

}

QPoint MapItemOffset(const QString &direction)
{
    // QHash::value returns a default Offsets for an unknown code, so both points are (0, 0).
    return directionTable().value(direction).item;
}

QPoint MapArrowOffset(const QString &direction)
{
    return directionTable().value(direction).arrow;
}

int MapItemWidth(int cells)
{
    // Each extra cell adds one 112-pixel grid step; e.g. 2 cells give 192 and 3 give 304.
    return cells <= 1 ? 88 : cells * 112 - 32;
}

int MapItemHeight(int cells)
{
    return cells <= 1 ? 80 : cells * 112 - 32;
}

MapItemSources ProgramMapItemSources()
{
    MapItemSources s;
    // The lambdas look things up when called, not when the bundle is built.
    s.moduleOf = [](int moduleNo) -> const TModuleClass * { return GetModuleByNo(moduleNo); };
    s.controlTypeCode = [](int number) {
        ModuleRegistry *registry = CurrentModuleRegistry();
        // The registry is asked first; the cached "frmControlType" table answers when there is no
        // registry or its code is empty.
        QString code = registry ? registry->ControlTypeCode(number) : QString();
        if (code.isEmpty())
            code = cache::systemDataCache().codeOf(u"frmControlType", number);
        return code;
    };
    s.arrowType = [](int number) {
        MapArrowType arrow;
        const DataSet *rows = cache::systemDataCache().systemDataSet(u"frmArrowType");
        // Without the cached table the arrow has an empty code and no pictures; an empty code
        // places the item with zero direction offset.
        if (!rows)
            return arrow;
        const int no = rows->fieldIndex(u"ArrowTypeNo");
        // Linear scan for the first row with this number; a missing "ArrowTypeNo" column ends the
        // loop at once.
        for (int row = 0; no >= 0 && row < rows->rowCount(); ++row) {
            // A NULL number reads as -1, so such a row does not match arrow type 0.
            if (intCell(*rows, row, no, -1) != number)
                continue;
            arrow.code = textCell(*rows, row, rows->fieldIndex(u"ArrowTypeCode"));
            arrow.imageIndex = intCell(*rows, row, rows->fieldIndex(u"ImageIndex"), -1);
            arrow.oppositeImageIndex = intCell(*rows, row, rows->fieldIndex(u"OppositeImageIndex"), -1);
            break;
        }
        return arrow;
    };
    s.hasCountGetter = [](int moduleNo) { return HasRecordCountGetter(moduleNo); };
    s.translate = [](const QString &text) { return TranslateText(text); };
    // The flags are copied now; later changes to the login state do not reach this bundle.
    s.goodsColorEnabled = loginState().GoodsColorEnabled;
    s.goodsSizeEnabled = loginState().GoodsSizeEnabled;
    return s;
}

MapItemBuild InitMapItems(int mapModuleNo, const DataSet &rows, const MapItemSources &sources)
{
    MapItemBuild build;
    QList<MapItemRecordType> &items = build.items;
    // Indexes are looked up once; missing columns give -1, which intCell and textCell read as 0 or
    // empty.
    const int cModule = rows.fieldIndex(u"ModuleNo");
    const int cSerial = rows.fieldIndex(u"SerialNo");
    const int cParent = rows.fieldIndex(u"ParentSerialNo");
    const int cSub = rows.fieldIndex(u"SubModuleNo");
    const int cControl = rows.fieldIndex(u"ControlTypeNo");
    const int cArrowType = rows.fieldIndex(u"ArrowTypeNo");
    const int cLeft = rows.fieldIndex(u"LeftOffset");
    const int cTop = rows.fieldIndex(u"TopOffset");
    const int cArrowVisible = rows.fieldIndex(u"ArrowVisible");
    const int cArrowOpposite = rows.fieldIndex(u"ArrowIsOpposite");
    const int cArrowImage = rows.fieldIndex(u"ArrowImageIndex");
    const int cCaption = rows.fieldIndex(u"Caption");
    const int cHotKey = rows.fieldIndex(u"HotKey");
    const int cWidth = rows.fieldIndex(u"Width");
    const int cHeight = rows.fieldIndex(u"Height");
    const int cRequired = rows.fieldIndex(u"RequiredFlag");
    const int cBold = rows.fieldIndex(u"BoldFlag");
    // Without a translate callback texts stay as they are.
    auto translate = [&](const QString &text) { return sources.translate ? sources.translate(text) : text; };
    // A module without a picture of its own shows the map's, so no item stands without an icon.
    const TModuleClass *mapModule = sources.moduleOf ? sources.moduleOf(mapModuleNo) : nullptr;
    const int fallbackImage = mapModule ? mapModule->ImageIndex : -1;
    // Index is set before the append, so it always equals the item's position; the lambda returns
    // that position.
    auto add = [&](MapItemRecordType item) {
        item.Index = int(items.size());
        items.append(item);
        return item.Index;
    };

    for (int row = 0; row < rows.rowCount(); ++row) {
        // Rows of other maps are skipped; with no "ModuleNo" column every row reads 0 and only map
        // 0 matches.
        if (intCell(rows, row, cModule) != mapModuleNo)
            continue;
        const int serial = intCell(rows, row, cSerial);
        const int subModuleNo = intCell(rows, row, cSub);
        const TModuleClass *module = sources.moduleOf ? sources.moduleOf(subModuleNo) : nullptr;
        // Colour and size modules are dropped when those features are off; a later row that names
        // such a row as parent gets the not-found error below.
        if (module && ((!sources.goodsColorEnabled && isColorModule(*module))
                       || (!sources.goodsSizeEnabled && isSizeModule(*module))))
            continue;

        const int parentSerial = intCell(rows, row, cParent);
        // Parent 0 places the row around MapCentre (512, 256).
        QPoint parent = MapCentre;
        if (parentSerial != 0) {
            const MapItemRecordType *found = nullptr;
            // Only items already built are searched, so a parent row has to come before its
            // children; the first item with that SerialNo wins.
            for (const MapItemRecordType &item : items) {
                if (item.SerialNo == parentSerial) {
                    found = &item;
                    break;
                }
            }
            if (!found) {
                build.error = QStringLiteral("TfrmBaseMap_InitMapItem: ParentSerialNo [%1] of SerialNo [%2] is not found.")
                                  .arg(parentSerial)
                                  .arg(serial);
                // The items built so far are returned together with the error.
                return build;
            }
            // The parent's position is its top-left corner, not its centre.
            parent = QPoint(found->Left, found->Top);
        }

        const MapArrowType arrow = sources.arrowType ? sources.arrowType(intCell(rows, row, cArrowType)) : MapArrowType{};
        // E.g. parent at the centre, direction Right, LeftOffset 0, TopOffset 10: offset (112,
        // 10), item at (624, 266).
        const QPoint offset = MapItemOffset(arrow.code) + QPoint(intCell(rows, row, cLeft), intCell(rows, row, cTop));

        // The arrow is added before its item and placed from the parent, not from the item: Right
        // from the centre puts it at (592, 280).
        if (intCell(rows, row, cArrowVisible) != 0) {
            MapItemRecordType a;
            a.ControlTypeCode = QStringLiteral("Image");
            // Numbering by the list size before the append keeps generated names distinct.
            a.Name = QStringLiteral("dynamic_Image_") + QString::number(items.size());
            const QPoint at = parent + MapArrowOffset(arrow.code);
            a.Left = at.x();
            a.Top = at.y();
            a.Width = a.Height = 32;
            // An explicit "ArrowImageIndex" wins and text that is no number gives -1; otherwise
            // "ArrowIsOpposite" picks the arrow type's opposite picture.
            const QString explicitImage = textCell(rows, row, cArrowImage).trimmed();
            if (!explicitImage.isEmpty()) {
                bool ok = false;
                a.ImageIndex = explicitImage.toInt(&ok);
                if (!ok)
                    a.ImageIndex = -1;
            } else {
                a.ImageIndex = intCell(rows, row, cArrowOpposite) != 0 ? arrow.oppositeImageIndex : arrow.imageIndex;
            }
            add(a);
        }

        MapItemRecordType item;
        item.ControlTypeCode = sources.controlTypeCode ? sources.controlTypeCode(intCell(rows, row, cControl)) : QString();
        item.ModuleNo = subModuleNo;
        // Without module metadata the item keeps an empty code and caption and image -1, so it
        // gets neither report icon, module icon nor badge.
        if (module) {
            item.ModuleCode = module->ModuleCode;
            const QString caption = textCell(rows, row, cCaption);
            // The row's own caption replaces the module name; whichever is used is translated.
            item.Caption = translate(caption.isEmpty() ? module->ModuleName : caption);
            item.ImageIndex = module->ImageIndex > 0 ? module->ImageIndex : fallbackImage;
        }
        item.HotKey = textCell(rows, row, cHotKey).trimmed();
        item.Width = MapItemWidth(intCell(rows, row, cWidth));
        item.Height = MapItemHeight(intCell(rows, row, cHeight));
        item.Left = parent.x() + offset.x();
        item.Top = parent.y() + offset.y();
        item.Name = QStringLiteral("dynamic_") + item.ControlTypeCode + u'_' + item.ModuleCode + u'_'
                    + QString::number(items.size());
        item.SerialNo = serial;
        item.RequiredFlag = intCell(rows, row, cRequired) != 0;
        // A colour number 0x00BBGGRR, so 255 is pure red.
        if (item.RequiredFlag)
            item.Color = QStringLiteral("255");
        item.BoldFlag = intCell(rows, row, cBold) != 0;
        // A copy, not a reference: the appends below may reallocate the list and leave a reference
        // dangling.
        const MapItemRecordType placed = items.at(add(item));

        // The report icon is added only when the report module is found too: 16 pixels at (+8,
        // +16) over the item, picture 600, drawn in front.
        if (module && module->ReportModuleNo > 0 && sources.moduleOf) {
            if (const TModuleClass *report = sources.moduleOf(module->ReportModuleNo)) {
                MapItemRecordType r;
                r.ControlTypeCode = QStringLiteral("Image");
                r.Width = r.Height = 16;
                r.ImageIndex = 600;
                r.Left = placed.Left + 8;
                r.Top = placed.Top + 16;
                r.Caption = translate(QStringLiteral("报表"));
                r.ModuleNo = report->ModuleNo;
                r.ModuleCode = report->ModuleCode;
                r.Name = QStringLiteral("dynamicReport_") + report->ModuleCode + u'_' + QString::number(items.size());
                r.OnFront = true;
                add(r);
            }
        }
        // The module icon sits 24 pixels right of the item's left edge and carries the item's
        // caption, hot key and module, so it acts for the item.
        if (placed.ImageIndex > 0) {
            MapItemRecordType icon;
            icon.ControlTypeCode = QStringLiteral("Image");
            icon.Width = icon.Height = 32;
            icon.Left = placed.Left + 24;
            icon.Top = placed.Top;
            icon.ImageIndex = placed.ImageIndex;
            icon.Caption = placed.Caption;
            icon.HotKey = placed.HotKey;
            icon.ModuleNo = placed.ModuleNo;
            icon.ModuleCode = placed.ModuleCode;
            icon.Name = QStringLiteral("dynamicImage_") + placed.ModuleCode + u'_' + QString::number(items.size());
            add(icon);
        }
        // Shape and label share one 24-pixel box 60 pixels right of the item's left edge; the
        // label is a copy of the shape with no picture and colour 16777215, which is 0xFFFFFF,
        // white. Both are marked as message-count controls.
        if (module && sources.hasCountGetter && sources.hasCountGetter(module->ModuleNo)) {
            MapItemRecordType shape;
            shape.ControlTypeCode = QStringLiteral("Shape");
            shape.Width = shape.Height = 24;
            shape.Left = placed.Left + 60;
            shape.Top = placed.Top;
            shape.ImageIndex = 5;
            shape.ModuleNo = module->ModuleNo;
            shape.ModuleCode = module->ModuleCode;
            shape.IsMessageCountControl = true;
            shape.Name = QStringLiteral("dynamicShape_") + module->ModuleCode + QStringLiteral("_MessageCount_")
                         + QString::number(items.size());
            add(shape);
            MapItemRecordType label = shape;
            label.ControlTypeCode = QStringLiteral("Label");
            label.ImageIndex = -1;
            label.Color = QStringLiteral("16777215");
            label.Name = QStringLiteral("dynamicLabel_") + module->ModuleCode + QStringLiteral("_MessageCount_")
                         + QString::number(items.size());
            add(label);
        }
    }
    return build;
}

}
