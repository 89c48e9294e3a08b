#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

class DataSet;
class TModuleClass;

// One drawn thing of a navigation map (an item, its arrow, icons and badge), in creation order.
struct MapItemRecordType
{
    int SerialNo = 0;
    QString ControlTypeCode;   // "Label", "Button", "Image", "Shape"
    QString Name;              // the control's object name
    int ModuleNo = 0;
    QString ModuleCode;
    QString Caption;
    int ImageIndex = -1;
    int Left = 0;
    int Top = 0;
    int Height = 0;
    int Width = 0;
    int Index = 0;             // position in the list
    bool RequiredFlag = false;
    bool BoldFlag = false;
    bool OnFront = false;
    bool IsMessageCountControl = false;
    QString HotKey;
    QString Color;             // a colour number (0x00BBGGRR in decimal); empty = window text
    QWidget *RelatedControl = nullptr;
};

// The map centre every item without a parent is placed around.
inline constexpr QPoint MapCentre{512, 256};

// Offset of an item from its parent, and of the arrow picture from the parent, for a direction
// code ("Left", "LeftUp", "LeftDown", "Up", "Right", "RightUp", "RightDown", "Down"); other
// codes give (0, 0).
QPoint MapItemOffset(const QString &direction);
QPoint MapArrowOffset(const QString &direction);
// Pixels of an item of `cells` grid cells: 0 or 1 give 88 wide / 80 high, n > 1 gives n * 112 - 32.
int MapItemWidth(int cells);
int MapItemHeight(int cells);

// An arrow type of the system table "frmArrowType".
struct MapArrowType
{
    QString code;
    int imageIndex = -1;
    int oppositeImageIndex = -1;
};

// What building the items of a map needs to know.
struct MapItemSources
{
    std::function<const TModuleClass *(int moduleNo)> moduleOf;
    std::function<QString(int controlTypeNo)> controlTypeCode;
    std::function<MapArrowType(int arrowTypeNo)> arrowType;
    std::function<bool(int moduleNo)> hasCountGetter;
    std::function<QString(const QString &)> translate;
    bool goodsColorEnabled = true;
    bool goodsSizeEnabled = true;
};

// The sources of the running program: the installed module metadata, the cached system tables,
// the registered count getters, TranslateText and the application type's flags.
MapItemSources ProgramMapItemSources();

struct MapItemBuild
{
    QList<MapItemRecordType> items;
    // Set when a row names a parent that is not built (yet); the rows after it are not read.
    QString error;
};

// The items of map `mapModuleNo` from the "frmModuleMapDetail" rows, read in row order: each row
// placed at its parent (the centre for parent 0) plus its direction offset plus "LeftOffset" and
// "TopOffset", with its arrow, report icon, module icon (the map's picture for a module without
// one) and badge.
MapItemBuild InitMapItems(int mapModuleNo, const DataSet &detailRows, const MapItemSources &sources);

}
