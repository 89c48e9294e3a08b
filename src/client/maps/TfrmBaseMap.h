#pragma once

#include "client/maps/MapItems.h"
#include "client/windows/base/TfrmBase.h"

#include <QList>

class QPushButton;
class QTimer;

namespace tessaro {

class TGradientPanel;
class TModuleClass;

// A navigation map: the window of every module of type "Map". Its items come from the system
// table "frmModuleMapDetail"; clicking an item the employee may open opens that module and
// closes the map. Badges show counts of things waiting (RecordCountGetters.h), refreshed when
// the map opens, every 600 seconds, with "刷新" and after audits. A borderless free window that
// sizes itself to its items.
class TfrmBaseMap : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseMap(QWidget *parent = nullptr);

    QTimer *Timer1 = nullptr;
    int CountDownToRefresh = 600;
    QTimer *TimerForAutoTransparent = nullptr;
    MapItemRecordType miCenter;
    QList<MapItemRecordType> MapItemList;
    const TModuleClass *MPModule = nullptr;
    TGradientPanel *pnlMain = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnSearch = nullptr;   // not on the system map
    // The error met while reading the items (empty when none).
    QString InitError;

    // Whether leaving the map with the mouse fades it out (maps opened from a module path).
    bool AutoTransparentEnabled = false;
    void StartAutoTransparent();
    void StopAutoTransparent();
    // One 10 ms step of the fade-out.
    void ProcAutoTransparent();
    int alpha() const { return m_alpha; }
    bool isFading() const;

    // Fits the window around its items.
    void AdjustFormSize();
    // Refreshes the badges; the total of the counts.
    int RefreshBadges();
    // One second of the refresh count-down.
    void CountDownTick();

    void InitForm() override;
    void ShowNotification() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitMapItem();
    void CreateControls();
    void AddBottomButtons();
    void ApplyBackground();
    void ChooseBackground();
    void ItemClicked(const MapItemRecordType &item);
    void ItemMenu(const MapItemRecordType &item, QWidget *control);

    int m_alpha = 255;
};

// Refreshes the badges of the open map window of that code; the total of its counts (0 when the
// map is not open). The main window's badge of the map shows the total.
int RefreshMapBadges(const QString &mapModuleCode);
// After an audit: refreshes the map of the first "frmModuleMapDetail" row (in cache order) whose
// "SubModuleNo" is the module.
int RefreshMapBadgesOfModule(int moduleNo);

// Registers TfrmBaseMap with the window factory.
void RegisterMapWindowClass();

}
