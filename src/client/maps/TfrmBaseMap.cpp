/*
 * Implements the navigation map window: a frameless form whose controls (labels, buttons, images,
 * shapes) are built from the system rows for its module, fitted into a panel with a fixed size,
 * and given exit, refresh and search buttons along the bottom. InitForm fixes the order: items are
 * read, controls created, the form fitted, buttons added below it, the background applied and the
 * badges counted. Badge labels show the counts of RecordCountGetters and are refreshed by the
 * refresh button, by a 600-second count-down driven by a one-second timer, and from outside
 * through RefreshMapBadges. A ten-millisecond timer fades the window out once the pointer leaves
 * it and closes it at full transparency.
 */
#include "client/maps/TfrmBaseMap.h"

#include "client/windows/base/ModuleWindowClass.h"
#include "client/basedata/UserCaptionEditing.h"

#include "client/admin/EmployeeRights.h"
#include "client/cache/SystemDataCache.h"
#include "client/maps/MapControls.h"
#include "client/maps/RecordCountGetters.h"
#include "client/maps/TfrmModuleSearch.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"
#include "core/util/BgrColor.h"
#include "client/app/LoginState.h"

#include <QColorDialog>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tessaro {

namespace {

// Dynamic property holding the control's index in MapItemList; the event filter reads it to find
// the item of a clicked control.
constexpr const char *ItemIndexProperty = "tessaroMapItem";

QColor itemColour(const QString &text)
{
    const std::optional<BgrColor> c = BgrColor::parse(text);
    // An unparsable colour text gives an invalid QColor, and the label then keeps its palette
    // colour.
    return c ? QColor(c->red(), c->green(), c->blue()) : QColor();
}

// "text (N s)" from "text" or "text (M s)".
QString countDownCaption(const QString &caption, int seconds)
{
    const qsizetype cut = caption.indexOf(QStringLiteral(" ("));
    // Cuts at the first " (" so repeated ticks replace the number rather than append: "text (600
    // s)" at 599 becomes "text (599 s)".
    return (cut < 0 ? caption : caption.left(cut)) + QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" s)");
}

}

TfrmBaseMap::TfrmBaseMap(QWidget *parent)
    : TfrmBase(parent)
{
    // A plain window without a frame; it is not a child widget even when a parent is given.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(TranslateText("地图基类"));
    setWindowIcon(TfrmBaseImage::instance().icon(196));
    miCenter.Left = MapCentre.x();
    miCenter.Top = MapCentre.y();
    // Ticks once a second for the refresh count-down.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmBaseMap::CountDownTick);
    TimerForAutoTransparent = new QTimer(this);
    // Each tick lowers the opacity one step of 255, so a full fade takes about 2.55 seconds.
    TimerForAutoTransparent->setInterval(10);
    connect(TimerForAutoTransparent, &QTimer::timeout, this, &TfrmBaseMap::ProcAutoTransparent);
    pnlMain = new TGradientPanel(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel's Enter and Leave events drive the fade in eventFilter.
    pnlMain->installEventFilter(this);
    connect(pnlMain, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *action = menu.addAction(TfrmBaseImage::instance().icon(304),
                                         TranslateText("设置") + QStringLiteral("【") + TranslateText("背景色") + QStringLiteral("】"));
        if (menu.exec(pnlMain->mapToGlobal(pos)) == action)
            ChooseBackground();
    });
}

void TfrmBaseMap::InitForm()
{
    TfrmBase::InitForm();
    // The map's module is found from the form's object name; without one the title stays generic
    // and the item list stays empty.
    MPModule = GetModuleByCode(ModuleCodeOfFormName(objectName()));
    if (MPModule) {
        const QString name = TranslateText(MPModule->ModuleName);
        setWindowTitle(name);
        setToolTip(name);
    }
    // The order is required: controls need the items, the size is fitted to the controls, the
    // bottom buttons go below that size and the badges need their labels.
    InitMapItem();
    CreateControls();
    AdjustFormSize();
    AddBottomButtons();
    ApplyBackground();
    RefreshBadges();
    Timer1->start();
    // Errors from reading the items are shown only after the window is built.
    if (!InitError.isEmpty())
        ShowSystemError(InitError);
}

void TfrmBaseMap::InitMapItem()
{
    // Cleared first so no stale items remain when the rows or the module are missing.
    MapItemList.clear();
    const DataSet *rows = cache::systemDataCache().systemDataSet(u"frmModuleMapDetail");
    if (!rows || !MPModule)
        return;
    const MapItemBuild build = InitMapItems(MPModule->ModuleNo, *rows, ProgramMapItemSources());
    MapItemList = build.items;
    InitError = build.error;
}

void TfrmBaseMap::CreateControls()
{
    TfrmBaseImage &images = TfrmBaseImage::instance();
    // The index `i` is stored on each control and captured by click handlers, so MapItemList must
    // not be reordered after this loop.
    for (int i = 0; i < MapItemList.size(); ++i) {
        MapItemRecordType &item = MapItemList[i];
        const TModuleClass *module = item.ModuleNo > 0 ? GetModuleByNo(item.ModuleNo) : nullptr;
        // Items without a module are always visible and enabled.
        const bool visible = !module || module->VisibleFlag;
        // A module whose kind of window this program does not offer yet is shown, greyed, with
        // the reason as its tool tip; clicking it does nothing.
        const bool offered = !module || IsModuleWindowAvailable(module->ModuleCode);
        const bool enabled = offered && (!module || EmployeeMayOpenModule(*module));
        QWidget *control = nullptr;
        if (item.ControlTypeCode == QLatin1String("Label")) {
            // A click label: the key handler presses it for the hot key in its caption.
            auto *label = new TClickLabel(QString(), pnlMain);
            if (module && !item.IsMessageCountControl)
                connect(label, &TClickLabel::clicked, this, [this, i] {
                    if (MapItemList.value(i).RelatedControl && MapItemList.value(i).RelatedControl->isEnabled())
                        ItemClicked(MapItemList.value(i));
                });
            // Labels sit 4 pixels left of and 16 below their item's position.
            label->setGeometry(item.Left - 4, item.Top + 16, item.Width, item.Height);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            QFont font = label->font();
            font.setPointSize(8);
            font.setBold(item.BoldFlag);
            label->setFont(font);
            label->setText(item.Caption + (item.HotKey.isEmpty() ? QString() : QStringLiteral(" (") + item.HotKey + u')'));
            // A caption longer than its place (a translation with long words) gets a smaller
            // font rather than losing letters; the tool tip has the whole caption too.
            for (int size = 8; size > 5; --size) {
                const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, label->width(), 1000),
                                                                     Qt::AlignCenter | Qt::TextWordWrap, label->text());
                if (needed.width() <= label->width() && needed.height() <= label->height())
                    break;
                font.setPointSize(size - 1);
                label->setFont(font);
                label->setToolTip(label->text());
            }
            const QColor colour = itemColour(item.Color);
            if (colour.isValid()) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, colour);
                palette.setColor(QPalette::Disabled, QPalette::WindowText, colour.darker(150));
                label->setPalette(palette);
            }
            label->setAttribute(Qt::WA_TranslucentBackground);
            item.RelatedControl = label;
            control = label;
        } else if (item.ControlTypeCode == QLatin1String("Button")) {
            auto *button = new QToolButton(pnlMain);
            button->setGeometry(item.Left, item.Top, item.Width, item.Height);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIcon(images.icon(item.ImageIndex));
            button->setText(item.Caption + (item.HotKey.isEmpty() ? QString() : QStringLiteral(" [") + item.HotKey + u']'));
            control = button;
        } else if (item.ControlTypeCode == QLatin1String("Image")) {
            auto *image = new QLabel(pnlMain);
            image->setGeometry(item.Left, item.Top, item.Width, item.Height);
            QPixmap picture = MapArrowPicture(item.ImageIndex, item.Width);
            if (picture.isNull())
                picture = item.Width <= 16 ? images.image16(item.ImageIndex) : images.image32(item.ImageIndex);
            image->setPixmap(picture);
            image->setScaledContents(true);
            image->setToolTip(item.Caption);
            control = image;
        } else if (item.ControlTypeCode == QLatin1String("Shape")) {
            auto *shape = new TMapShape(pnlMain);
            shape->setGeometry(item.Left, item.Top, item.Width, item.Height);
            control = shape;
        }
        if (!control)
            continue;
        control->setObjectName(item.Name);
        control->setProperty(ItemIndexProperty, i);
        // Badge controls never get the not-offered tool tip.
        if (!offered && !item.IsMessageCountControl)
            control->setToolTip(item.Caption + u'\n' + TranslateText("此功能在本版本中尚未提供。"));
        control->setVisible(visible);
        // Shapes get neither the module keyword, the enabled state, the event filter nor
        // registration as a component.
        if (item.ControlTypeCode != QLatin1String("Shape")) {
            control->setProperty("HelpKeyword", item.ModuleCode);
            control->setEnabled(enabled);
            if (module && !item.IsMessageCountControl) {
                control->setCursor(Qt::PointingHandCursor);
                // Only controls of a module receive mouse handling through eventFilter.
                control->installEventFilter(this);
            }
            addComponent(control);
        }
        // Badges start hidden; RefreshBadges shows them when their count is above 0, and their
        // labels let clicks pass to the control below.
        if (item.IsMessageCountControl) {
            control->hide();
            if (auto *label = qobject_cast<QLabel *>(control)) {
                label->setAlignment(Qt::AlignCenter);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, Qt::white);
                label->setPalette(palette);
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
        // Items later in the list can still cover a badge raised here, which is why the loop below
        // raises every badge again.
        if (item.OnFront || item.IsMessageCountControl)
            control->raise();
        else if (item.ControlTypeCode == QLatin1String("Image") || item.ControlTypeCode == QLatin1String("Shape"))
            control->lower();
    }
    // Badges stay on top of everything.
    for (const MapItemRecordType &item : std::as_const(MapItemList)) {
        if (!item.IsMessageCountControl)
            continue;
        if (QWidget *w = pnlMain->findChild<QWidget *>(item.Name))
            w->raise();
    }
}

void TfrmBaseMap::AdjustFormSize()
{
    QRect box;
    // Unites the geometry of every direct child of the panel; an empty panel gets 200 by 100.
    for (QWidget *child : pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        box = box.isNull() ? child->geometry() : box.united(child->geometry());
    if (box.isNull())
        box = QRect(0, 0, 200, 100);
    // Moves the box's corner to (8, 8): a label drawn 4 pixels left of an item at x 0 starts at
    // -4, so everything shifts 12 right.
    const QPoint shift(8 - box.left(), 8 - box.top());
    for (QWidget *child : pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->move(child->pos() + shift);
    // The items follow the controls so their stored positions stay in step.
    for (MapItemRecordType &item : MapItemList) {
        item.Left += shift.x();
        item.Top += shift.y();
    }
    // A margin of 8 on every side (labels reach 4 pixels left of their item).
    pnlMain->setGeometry(0, 0, box.width() + 16, box.height() + 16);
    setFixedSize(pnlMain->size());
}

void TfrmBaseMap::AddBottomButtons()
{
    // The height before the buttons are added; they are placed in the 48-pixel strip added below
    // it.
    const int panelHeight = pnlMain->height();
    TfrmBaseImage &images = TfrmBaseImage::instance();
    // Right to left: exit, refresh, search; each at least as wide as the layout gives it and as
    // its translated caption needs.
    struct Spec
    {
        QString caption;
        int image;
        int width;
        const char *name;
    };
    // Captions carry the longest count-down so the refresh button is wide enough for it later.
    QList<Spec> specs{{TranslateText("退出") + QStringLiteral(" (Esc)"), 48, 96, "btnExit"},
                      {TranslateText("刷新") + QStringLiteral(" (600 s)"), 28, 96, "btnRefresh"}};
    // The system navigation map, and a form without a module, get no search button.
    const bool systemMap = MPModule && MPModule->ModuleCode == QLatin1String("frmMapSystemNavigation");
    if (MPModule && !systemMap)
        specs.append({TranslateText("搜索") + QStringLiteral("【") + TranslateText("模块") + QStringLiteral("】 (Ctrl+F)"),
                      24, 128, "btnSearch"});
    QList<QPushButton *> buttons;
    // A margin of 8 and a gap of 8 after each button: widths 96, 96 and 128 need 8 + 104 + 104 +
    // 136 = 352.
    int needed = 8;
    for (const Spec &spec : specs) {
        auto *b = new QPushButton(images.icon(spec.image), spec.caption, pnlMain);
        b->setObjectName(QString::fromLatin1(spec.name));
        b->resize(qMax(spec.width, b->sizeHint().width()), 40);
        needed += b->width() + 8;
        buttons.append(b);
    }
    // The panel widens when its items are narrower than the buttons need; it never shrinks.
    const int panelWidth = qMax(pnlMain->width(), needed);
    pnlMain->resize(panelWidth, panelHeight + 48);
    setFixedSize(pnlMain->size());
    int right = panelWidth - 8;
    for (QPushButton *b : buttons) {
        b->move(right - b->width(), panelHeight);
        right -= b->width() + 8;
        b->show();
        addComponent(b);
    }
    // Indexes follow the order of `specs`: exit first, refresh second, search third when present.
    btnExit = buttons.at(0);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    btnRefresh = buttons.at(1);
    // The count-down adds the seconds on its next tick.
    btnRefresh->setText(TranslateText("刷新"));
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshBadges(); });
    if (buttons.size() > 2) {
        btnSearch = buttons.at(2);
        connect(btnSearch, &QPushButton::clicked, this, [this] {
            const int moduleNo = TfrmModuleSearch::choose(this);
            if (moduleNo <= 0)
                return;
            const TModuleClass *module = GetModuleByNo(moduleNo);
            TfrmBase *opened = nullptr;
            // Opens the chosen module only after the access check; the map stays open.
            if (module && CheckModuleAccess(module->ModuleCode))
                OpenModuleForm(moduleNo, QString(), opened);
        });
    }
}

void TfrmBaseMap::ApplyBackground()
{
    if (!MPModule)
        return;
    // Both gradient ends come from the module's stored view settings.
    pnlMain->setColours(StoredMapColour(ReadModuleViewSetting(MPModule->ModuleNo, QStringLiteral("BackgroundColorBegin"))),
                        StoredMapColour(ReadModuleViewSetting(MPModule->ModuleNo, QStringLiteral("BackgroundColorEnd"))));
}

void TfrmBaseMap::ChooseBackground()
{
    if (!MPModule)
        return;
    const QList<QPair<QString, QString>> steps{{QStringLiteral("1"), QStringLiteral("BackgroundColorBegin")},
                                               {QStringLiteral("2"), QStringLiteral("BackgroundColorEnd")}};
    // Each colour is written and applied at once, so cancelling the second dialog keeps the first
    // colour.
    for (const auto &[number, setting] : steps) {
        ShowHintMessage(TranslateText("选择") + QStringLiteral("【") + TranslateText("渐变色") + QStringLiteral("】") + number);
        const QColor chosen = QColorDialog::getColor(Qt::white, this);
        if (!chosen.isValid())
            return;
        WriteModuleViewSetting(MPModule->ModuleNo, setting, MapColourText(LightMapColour(chosen)));
        ApplyBackground();
    }
}

void TfrmBaseMap::ItemClicked(const MapItemRecordType &item)
{
    const TModuleClass *module = GetModuleByNo(item.ModuleNo);
    // The same checks as for enabling the control, plus the access check on opening.
    if (!module || !EmployeeMayOpenModule(*module) || !CheckModuleAccess(module->ModuleCode))
        return;
    // Opening a module can destroy this map, so the guarded pointer is checked before closing.
    QPointer<TfrmBaseMap> self(this);
    TfrmBase *opened = nullptr;
    // The map makes way for the module it opened; when nothing opened it stays.
    if (OpenModuleForm(item.ModuleNo, QString(), opened) && opened && self && opened != self.data())
        close();
}

void TfrmBaseMap::ItemMenu(const MapItemRecordType &item, QWidget *control)
{
    // A hidden button carrying the rename action for the item's module, handed to the pop-up
    // button list.
    auto *edit = new QPushButton(TfrmBaseImage::instance().icon(4), TranslateText("修改"), this);
    edit->hide();
    const int moduleNo = item.ModuleNo;
    connect(edit, &QPushButton::clicked, this, [moduleNo] { EditUserModuleName(moduleNo); });
    PopupButtonList(control, {edit});
    edit->deleteLater();
}

bool TfrmBaseMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlMain) {
        // Leave also fires when the pointer moves onto a child control, so fading starts only when
        // the pointer is really outside the window.
        if (event->type() == QEvent::Leave && AutoTransparentEnabled
            && !rect().contains(mapFromGlobal(QCursor::pos())))
            StartAutoTransparent();
        else if (event->type() == QEvent::Enter)
            StopAutoTransparent();
        return TfrmBase::eventFilter(watched, event);
    }
    auto *control = qobject_cast<QWidget *>(watched);
    const QVariant index = control ? control->property(ItemIndexProperty) : QVariant();
    // Only controls built from items carry the index property and are handled here; disabled
    // controls fall through.
    if (index.isValid() && event->type() == QEvent::MouseButtonRelease && control->isEnabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const MapItemRecordType item = MapItemList.value(index.toInt());
        // Click labels open on their own click.
        if (mouse->button() == Qt::LeftButton && !qobject_cast<TClickLabel *>(control)
            && control->rect().contains(mouse->position().toPoint())) {
            ItemClicked(item);
            return true;
        }
        // Buttons get no rename menu.
        if (mouse->button() == Qt::RightButton && item.ControlTypeCode != QLatin1String("Button")) {
            ItemMenu(item, control);
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

// Returns the sum of the badge counts of this map.
int TfrmBaseMap::RefreshBadges()
{
    int total = 0;
    QWidget *shape = nullptr;
    for (const MapItemRecordType &item : std::as_const(MapItemList)) {
        if (!item.IsMessageCountControl)
            continue;
        QWidget *control = pnlMain->findChild<QWidget *>(item.Name);
        // A badge shape is remembered and drawn behind the next badge label in the list, so the
        // shape must come before its label.
        if (item.ControlTypeCode == QLatin1String("Shape")) {
            shape = control;
            continue;
        }
        auto *label = qobject_cast<QLabel *>(control);
        if (!label)
            continue;
        const int count = HasRecordCountGetter(item.ModuleNo) ? GetRecordCount(item.ModuleNo) : 0;
        if (count > 0) {
            total += count;
            if (auto *badge = qobject_cast<TMapShape *>(shape)) {
                badge->setBadge(true);
                badge->setGeometry(label->geometry());
                badge->show();
            }
            // Counts of 99 and more show as "99+"; 98 shows as "98".
            label->setText(count > 98 ? QStringLiteral("99+") : QString::number(count));
            label->show();
            label->raise();
        } else {
            if (shape)
                shape->hide();
            label->hide();
        }
    }
    if (MPModule) {
        if (QWidget *main = mainWindow()) {
            const QString code = MPModule->ModuleCode;
            // The main window's badge for this map shows the total and is hidden at 0.
            auto *label = main->findChild<QLabel *>(QStringLiteral("dynamicLabel_") + code + QStringLiteral("_MessageCount"));
            QWidget *badge = main->findChild<QWidget *>(QStringLiteral("dynamicShape_") + code + QStringLiteral("_MessageCount"));
            if (label) {
                label->setText(QString::number(total));
                label->setVisible(total > 0);
                if (badge)
                    badge->setVisible(label->isVisible());
            }
        }
    }
    return total;
}

void TfrmBaseMap::CountDownTick()
{
    --CountDownToRefresh;
    if (btnRefresh)
        btnRefresh->setText(countDownCaption(btnRefresh->text(), CountDownToRefresh));
    // At 0 the count-down restarts at 600 seconds and the badges are counted again.
    if (CountDownToRefresh <= 0) {
        CountDownToRefresh = 600;
        RefreshBadges();
    }
}

void TfrmBaseMap::ShowNotification()
{
    // Stops any fade so a notification is seen on an opaque map.
    StopAutoTransparent();
}

void TfrmBaseMap::StartAutoTransparent()
{
    // Each start begins again from full opacity.
    m_alpha = 255;
    setWindowOpacity(1.0);
    TimerForAutoTransparent->start();
}

void TfrmBaseMap::StopAutoTransparent()
{
    TimerForAutoTransparent->stop();
    m_alpha = 255;
    setWindowOpacity(1.0);
}

bool TfrmBaseMap::isFading() const
{
    return TimerForAutoTransparent->isActive();
}

void TfrmBaseMap::ProcAutoTransparent()
{
    // Stops fading once the window is active with the pointer inside it.
    if (isActiveWindow() && rect().contains(mapFromGlobal(QCursor::pos()))) {
        StopAutoTransparent();
        return;
    }
    m_alpha -= 1;
    setWindowOpacity(qMax(0, m_alpha) / 255.0);
    // At full transparency the map closes, and the opacity is reset so it opens fully visible
    // again.
    if (m_alpha <= 0) {
        TimerForAutoTransparent->stop();
        close();
        m_alpha = 255;
        setWindowOpacity(1.0);
    }
}

int RefreshMapBadges(const QString &mapModuleCode)
{
    // Finds an open map by its module code; a map that is not open gives 0.
    auto *map = qobject_cast<TfrmBaseMap *>(FindFormByName(mapModuleCode));
    return map ? map->RefreshBadges() : 0;
}

int RefreshMapBadgesOfModule(int moduleNo)
{
    const DataSet *rows = cache::systemDataCache().systemDataSet(u"frmModuleMapDetail");
    if (!rows)
        return 0;
    const int sub = rows->fieldIndex(u"SubModuleNo");
    const int map = rows->fieldIndex(u"ModuleNo");
    // Only the first map row listing the module is refreshed, and only when both columns exist.
    for (int row = 0; sub >= 0 && map >= 0 && row < rows->rowCount(); ++row) {
        if (!rows->isNull(row, sub) && rows->integerValue(row, sub) == moduleNo) {
            const TModuleClass *module = GetModuleByNo(int(rows->integerValue(row, map)));
            return module ? RefreshMapBadges(module->ModuleCode) : 0;
        }
    }
    return 0;
}

void RegisterMapWindowClass()
{
    // Makes the map creatable by its class name through the form registry.
    RegisterFormClass(QStringLiteral("TfrmBaseMap"), [] { return new TfrmBaseMap; });
}

}
