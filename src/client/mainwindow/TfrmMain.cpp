/*
 * Builds the program's main window: a draggable title row (logo, login facts, pending-approval
 * badge, one menu group per visible top map) over a background picture that gives way to a tab
 * control once a module form opens in a tab. Construction only lays out widgets and installs hooks
 * through which other code opens or closes tabs and the system map here. StartStep runs once, by a
 * single-shot timer after the first show when a start delay is set, or when called directly; it
 * logs in, fills the title row, starts the one-second clock and reopens the tabs saved last time.
 * Each clock tick advances the login state's server time and runs the registered periodic
 * procedures. Closing asks the tab forms about unsaved data, then shuts the application down once,
 * handing it the routine that saves the open tab list.
 */
#include "client/mainwindow/TfrmMain.h"

#include "client/admin/EmployeeRights.h"
#include "client/app/ApplicationType.h"
#include "client/app/ShutDown.h"
#include "client/approval/PendingApprovals.h"
#include "client/login/LoginSequence.h"
#include "client/login/TfrmSelectServer.h"
#include "client/mainwindow/MenuLayout.h"
#include "client/mainwindow/PeriodicProcedures.h"
#include "client/mainwindow/ServerClock.h"
#include "client/mainwindow/UnsavedDocuments.h"
#include "client/maps/MapControls.h"
#include "client/maps/ModulePath.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "core/metadata/ModuleTypeTests.h"
#include "client/app/Modules.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace tessaro {

namespace {

// Process-wide pointer to the live main window; QPointer turns null when that window is destroyed,
// so MainForm() returns null rather than a dangling pointer.
QPointer<TfrmMain> &mainFormSlot()
{
    static QPointer<TfrmMain> form;
    return form;
}

// Optional replacement for the default pending-approvals view; when set, start-up and releases on
// the count badge call it instead of ShowMyPendingApprovals.
std::function<void()> &pendingApprovalOpener()
{
    static std::function<void()> opener;
    return opener;
}

// Top of the first title row: logo, labels and badge are centred in a 32-pixel band starting here,
// and the menu row starts 42 pixels lower (32 + 10), at 52.
constexpr int TitleRowTop = 10;
// Used both as form name and as module code of the navigation map, whose tab can never be closed.
constexpr const char *SystemMapCode = "frmMapSystemNavigation";

// Paints the centre picture shown while no tab is open: a large bold product name in an 800x90
// band and a translated subtitle below it, on a transparent 800x128 pixmap.
QPixmap backgroundPicture()
{
    QPixmap picture(800, 128);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title = p.font();
    title.setPointSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1F, 0x4E, 0x8C));
    p.drawText(QRect(0, 0, 800, 90), Qt::AlignCenter, QStringLiteral("Tessaro"));
    QFont sub = p.font();
    sub.setPointSize(12);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(0x44, 0x5A, 0x78));
    p.drawText(QRect(0, 86, 800, 36), Qt::AlignCenter, TranslateText("企业管理系统"));
    return picture;
}

// Draws the 32x32 title logo: a rounded square inset by one pixel with a white letter centred on
// it.
QPixmap logoPicture()
{
    QPixmap logo(32, 32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T"));
    return logo;
}

// adjustSize runs after the font change, so a bold label already has its wider size when place()
// reads its width.
QLabel *titleLabel(QWidget *parent, const QString &text, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    label->adjustSize();
    return label;
}

}

TfrmMain *MainForm()
{
    return mainFormSlot().data();
}

void TfrmMain::setPendingApprovalOpener(std::function<void()> opener)
{
    pendingApprovalOpener() = std::move(opener);
}

TfrmMain::TfrmMain(QWidget *parent)
    : QWidget(parent)
{
    // Set before anything else, so MainForm() already returns this window during the rest of
    // construction.
    mainFormSlot() = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString());
    setMinimumSize(130, 50);
    setMainWindow(this);
    installHotKeyFilter();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAutoFillBackground(true);
    // The filter turns drags on the panel into window moves; the panel stays hidden until InitForm
    // fills it after login.
    pnlTitle->installEventFilter(this);
    pnlTitle->hide();
    layout->addWidget(pnlTitle);

    // The gradient panel holds the background picture and the tab panel, both with stretch 1;
    // CreateTab and CloseMainFormTagSheet switch which one is visible.
    RzPanelBackground = new TGradientPanel(this);
    RzPanelBackground->setObjectName(QStringLiteral("RzPanelBackground"));
    RzPanelBackground->setColours(QColor(0xD6, 0xE6, 0xF8), QColor(0xFF, 0xFF, 0xFF));
    layout->addWidget(RzPanelBackground, 1);
    auto *backgroundLayout = new QVBoxLayout(RzPanelBackground);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->setSpacing(0);
    BackgroundPicture = new QLabel(RzPanelBackground);
    BackgroundPicture->setObjectName(QStringLiteral("BackgroundPicture"));
    BackgroundPicture->setPixmap(backgroundPicture());
    BackgroundPicture->setAlignment(Qt::AlignCenter);
    backgroundLayout->addWidget(BackgroundPicture, 1);

    pnlTab = new QWidget(RzPanelBackground);
    pnlTab->setObjectName(QStringLiteral("pnlTab"));
    auto *tabLayout = new QVBoxLayout(pnlTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    RzPageControlNavigator = new QTabWidget(pnlTab);
    RzPageControlNavigator->setObjectName(QStringLiteral("RzPageControlNavigator"));
    RzPageControlNavigator->setDocumentMode(true);
    RzPageControlNavigator->setTabsClosable(true);
    RzPageControlNavigator->setMovable(true);
    // A custom context menu policy routes a right click on the tab bar to showTabMenu.
    RzPageControlNavigator->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    RzPageControlNavigator->tabBar()->setExpanding(false);
    QFont tabFont = RzPageControlNavigator->tabBar()->font();
    tabFont.setBold(true);
    RzPageControlNavigator->tabBar()->setFont(tabFont);
    tabLayout->addWidget(RzPageControlNavigator);
    backgroundLayout->addWidget(pnlTab, 1);
    pnlTab->hide();
    connect(RzPageControlNavigator, &QTabWidget::tabCloseRequested, this, &TfrmMain::tabCloseRequested);
    connect(RzPageControlNavigator, &QTabWidget::currentChanged, this, &TfrmMain::tabChanged);
    connect(RzPageControlNavigator->tabBar(), &QWidget::customContextMenuRequested, this, &TfrmMain::showTabMenu);

    // Started only after a successful login in StartStep and stopped in closeEvent; its ticks use
    // m_clock, created next.
    tmr1sForServerDateTime = new QTimer(this);
    tmr1sForServerDateTime->setInterval(1000);
    connect(tmr1sForServerDateTime, &QTimer::timeout, this, &TfrmMain::ClockTick);
    // The refetch asks the server for its current time; ServerClock calls it only on ticks that
    // cross an hour.
    m_clock = std::make_unique<ServerClock>([] { return remote::ServerGetServerDateTime(); });

    // These hooks let other windows open a tab form, close a tab by keyword and open the system
    // map through this window; the destructor resets all three so none calls into a destroyed
    // window.
    setLoadTabFormHook([this](const QString &name, const QString &key, TfrmBase *&form) {
        return LoadTabForm(name, key, form);
    });
    setCloseMainFormTagSheetHook([this](const QString &keyword, TfrmBase *) { CloseMainFormTagSheet(keyword); });
    setSystemMapOpener([this](QWidget *) { OpenSystemMap(); });
    resize(1024, 700);
}

TfrmMain::~TfrmMain()
{
    // Shutdown runs at most once between closeEvent and here, guarded by m_shutDown, so a window
    // destroyed without being closed still shuts the application down.
    if (!m_shutDown) {
        m_shutDown = true;
        ShutDownApplication(m_loggedIn, [this] { SaveOpenTabs(); });
    }
    setLoadTabFormHook({});
    setCloseMainFormTagSheetHook({});
    setSystemMapOpener({});
    // Module windows that are tab pages go with the tab control; free windows go now.
    for (TfrmBase *form : ModuleWindows()) {
        if (form->isWindow())
            delete form;
    }
    // Clears the global main window only while it still names this one, so another main window set
    // since then stays.
    if (mainWindow() == this)
        setMainWindow(nullptr);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The start is scheduled once, on the first show, and only for a positive delay; a zero or
    // negative delay schedules nothing here.
    if (m_startScheduled || m_startDelay <= 0)
        return;
    m_startScheduled = true;
    QTimer::singleShot(m_startDelay, this, [this] { StartStep(); });
}

bool TfrmMain::StartStep()
{
    // Set here too, so a direct call keeps a later show from scheduling a second start.
    m_startScheduled = true;
    const LoginState &login = loginState();
    // Standalone tool builds skip login: both panels stay hidden, the background label shows the
    // application type name as text in place of the picture, and started(false) reports that no
    // normal start happened.
    if (IsStandaloneToolApplicationType(login.BuildApplicationTypeCode)) {
        pnlTitle->hide();
        pnlTab->hide();
        BackgroundPicture->setText(TranslateText(login.ApplicationTypeName));
        emit started(false);
        return false;
    }
    // A failed login emits started(false) and leaves the clock stopped and the title row hidden.
    if (!StartLogin()) {
        emit started(false);
        return false;
    }
    // m_loggedIn enables the unsaved-data check on close and is passed to ShutDownApplication.
    m_loggedIn = true;
    InitForm();
    tmr1sForServerDateTime->start();
    setWindowTitle(login.CompanyName + u' ' + TranslateText(login.ApplicationTypeName) + QStringLiteral(" v")
                   + QString::number(ClientVersionNo));
    // The map opens before the saved tabs reopen and is raised again afterwards, so it ends up in
    // front of them.
    OpenSystemMap();
    if (login.DeveloperMode) {
        TfrmBase *test = nullptr;
        OpenModuleForm(QStringLiteral("frmTest"), QString(), test);
    }
    ReopenLastTabs();
    if (TfrmBaseMap *map = qobject_cast<TfrmBaseMap *>(FindFormByName(QString::fromLatin1(SystemMapCode)))) {
        map->raise();
        map->activateWindow();
    }
    // The hint sits beside the map; then pending approvals open through the installed opener when
    // one is set, otherwise through the default view.
    ShowStartHint();
    if (pendingApprovalOpener())
        pendingApprovalOpener()();
    else
        ShowMyPendingApprovals(true);
    emit started(true);
    return true;
}

void TfrmMain::ShowStartHint()
{
    // CRLF breaks the hint into lines, with a blank line between each of its three parts.
    const QString br = QStringLiteral("\r\n");
    const TModuleClass *map = GetModuleByCode(QString::fromLatin1(SystemMapCode));
    // Falls back to a fixed caption when the map module is not registered.
    const QString mapName = TranslateText(map ? map->ModuleName : QStringLiteral("系统导航"));
    // Beside the navigation map, which opens at the same time, not over it.
    ShowFloatMessageAside(TranslateText("按下") + QStringLiteral("【Ctrl + Tab】") + TranslateText("选择") + QStringLiteral("【")
                     + TranslateText("模块") + QStringLiteral("】") + br + br + TranslateText("按下") + QStringLiteral("【")
                     + QStringLiteral("Ctrl + Win") + QStringLiteral("】") + TranslateText("返回") + QStringLiteral("【")
                     + mapName + QStringLiteral("】") + br + br
                     + TranslateText("如果软件未能满足您的要求，欢迎向我们提出您的宝贵建议。"),
                          FindFormByName(QString::fromLatin1(SystemMapCode)));
}

void TfrmMain::InitForm()
{
    // Fills the primary screen's available area; with no primary screen the 1024x700 size from the
    // constructor stays.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area);
    }
    // The title panel must hold its widgets before ResizeRules, which lays out the menu groups
    // against the panel width.
    CreateTitlePanel();
    pnlTitle->show();
    ResizeRules();
}

void TfrmMain::CreateTitlePanel()
{
    const LoginState &login = loginState();
    // x is the running left edge: place() puts a widget there, centres it vertically in the
    // 32-pixel band and advances x by its width plus the gap; the 32-wide logo at 8 with gap 8
    // moves x to 48.
    int x = 8;
    auto place = [&](QWidget *w, int gap = 4) {
        w->move(x, TitleRowTop + (32 - w->height()) / 2);
        w->show();
        x += w->width() + gap;
    };
    auto *logo = new QLabel(pnlTitle);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(logoPicture());
    logo->resize(32, 32);
    place(logo, 8);
    auto *edition = new TClickLabel(TranslateText(login.ApplicationTypeName), pnlTitle);
    edition->setObjectName(QStringLiteral("lblApplicationType"));
    QFont editionFont = edition->font();
    editionFont.setBold(true);
    editionFont.setPointSize(editionFont.pointSize() + 2);
    edition->setFont(editionFont);
    edition->setStyleSheet(QStringLiteral("color: #1f4e8c;"));
    edition->setCursor(Qt::PointingHandCursor);
    edition->adjustSize();
    connect(edition, &TClickLabel::clicked, this, [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://tessaro.example/"))); });
    place(edition, 24);
    // Each caption gets a colon and gap 2, and each bold value takes its object name from names at
    // the same index and gap 16, so both lists must keep the same length and order.
    const QList<QPair<QString, QString>> facts{{QStringLiteral("服务器"), login.ServerHostName},
                                               {QStringLiteral("账套"), login.UserDatabaseName},
                                               {QStringLiteral("当前登陆员工"), login.EmployeeName}};
    const QStringList names{QStringLiteral("lblServer"), QStringLiteral("lblUserDatabase"), QStringLiteral("lblEmployee")};
    for (int i = 0; i < facts.size(); ++i) {
        place(titleLabel(pnlTitle, TranslateText(facts.at(i).first) + QStringLiteral("：")), 2);
        QLabel *value = titleLabel(pnlTitle, facts.at(i).second, true);
        value->setObjectName(names.at(i));
        place(value, 16);
    }
    // The badge square starts 12 pixels left of x, which is 4 pixels past the last value, and the
    // count label lies exactly over it; both stay hidden until a positive count is set.
    Shape_MyPendingAuditProcedureOrder_Count = new TMapShape(pnlTitle);
    Shape_MyPendingAuditProcedureOrder_Count->setObjectName(QStringLiteral("Shape_MyPendingAuditProcedureOrder_Count"));
    Shape_MyPendingAuditProcedureOrder_Count->setBadge(true);
    Shape_MyPendingAuditProcedureOrder_Count->setGeometry(x - 12, TitleRowTop + 4, 24, 24);
    Label_MyPendingAuditProcedureOrder_Count = new QLabel(pnlTitle);
    Label_MyPendingAuditProcedureOrder_Count->setObjectName(QStringLiteral("Label_MyPendingAuditProcedureOrder_Count"));
    Label_MyPendingAuditProcedureOrder_Count->setGeometry(Shape_MyPendingAuditProcedureOrder_Count->geometry());
    Label_MyPendingAuditProcedureOrder_Count->setAlignment(Qt::AlignCenter);
    Label_MyPendingAuditProcedureOrder_Count->setStyleSheet(QStringLiteral("color: white;"));
    Label_MyPendingAuditProcedureOrder_Count->setCursor(Qt::PointingHandCursor);
    // The filter opens pending approvals on a release over the count.
    Label_MyPendingAuditProcedureOrder_Count->installEventFilter(this);
    Shape_MyPendingAuditProcedureOrder_Count->hide();
    Label_MyPendingAuditProcedureOrder_Count->hide();
    // Moves past the badge: its right edge is x + 12, and 4 more pixels separate it from the link.
    x += 16;
    auto *pending = new TClickLabel(TranslateText("我的【待审批】"), pnlTitle);
    pending->setObjectName(QStringLiteral("lblMyPendingAuditProcedureOrder"));
    pending->setStyleSheet(QStringLiteral("color: #1f4e8c; text-decoration: underline;"));
    pending->setCursor(Qt::PointingHandCursor);
    pending->adjustSize();
    connect(pending, &TClickLabel::clicked, this, [] { ShowMyPendingApprovals(false); });
    place(pending, 16);

    // Placed at x 0 for now; ResizeRules moves every entry of ControlListAtTitleRight against the
    // panel's right edge.
    auto *guide = new QPushButton(pnlTitle);
    guide->setObjectName(QStringLiteral("btnUserGuide"));
    guide->setIcon(TfrmBaseImage::instance().icon(152));
    guide->setIconSize(QSize(32, 32));
    guide->setFlat(true);
    guide->setToolTip(TranslateText("使用说明"));
    guide->resize(32, 32);
    guide->move(0, TitleRowTop);
    guide->show();
    connect(guide, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(LoginUserGuideAddress())); });
    ControlListAtTitleRight = {guide};

    pnlMenu = pnlTitle;
    CreateMenuButtons();
    // Panel height follows its lowest direct child plus 4; QRect::bottom is top + height - 1,
    // hence the + 1. Menu groups at top 52, 32 high, give bottom 83 and a fixed height of 88.
    int bottom = 0;
    for (QWidget *child : pnlTitle->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        bottom = qMax(bottom, child->geometry().bottom());
    pnlTitle->setFixedHeight(bottom + 1 + 4);
}

void TfrmMain::CreateMenuButtons()
{
    // Each visible top map the employee may open gets five widgets in this fixed order: image,
    // spacer, caption, badge shape, count label. CalcMenuWidth and ResizeMenuWidth take
    // MenuControlList in groups of five, so order and count must not change.
    ModuleRegistry *registry = CurrentModuleRegistry();
    const int top = TitleRowTop + 32 + 10;
    TfrmBaseImage &images = TfrmBaseImage::instance();
    if (registry) {
        for (const TModuleClass *module : registry->modules()) {
            if (!module->VisibleFlag || !isTopMap(*module) || !EmployeeMayOpenModule(*module))
                continue;
            auto *image = new QLabel(pnlTitle);
            image->setPixmap(images.image32(module->ImageIndex));
            image->setGeometry(0, top, 32, 32);
            auto *spacer = new QLabel(pnlTitle);
            spacer->setGeometry(0, top, 8, 32);
            // The full caption and the name alone are kept as properties so ResizeRules can pick
            // the one that fits.
            auto *name = new QLabel(TranslateText(module->ModuleName) + QStringLiteral(" (")
                                        + TranslateText(module->ModuleShortName) + u')',
                                    pnlTitle);
            name->setObjectName(QStringLiteral("dynamicMenuLabel_") + module->ModuleCode);
            name->setProperty("nameOnly", TranslateText(module->ModuleName));
            name->setProperty("fullCaption", name->text());
            name->setGeometry(0, top, 80, 32);
            auto *shape = new TMapShape(pnlTitle);
            shape->setObjectName(QStringLiteral("dynamicShape_") + module->ModuleCode + QStringLiteral("_MessageCount"));
            shape->setBadge(true);
            shape->setGeometry(0, top - 4, 24, 24);
            auto *count = new QLabel(pnlTitle);
            count->setObjectName(QStringLiteral("dynamicLabel_") + module->ModuleCode + QStringLiteral("_MessageCount"));
            count->setGeometry(0, top - 4, 24, 24);
            count->setAlignment(Qt::AlignCenter);
            count->setStyleSheet(QStringLiteral("color: white;"));
            // The count sits over the shape and lets mouse events pass through it.
            count->setAttribute(Qt::WA_TransparentForMouseEvents);
            for (QWidget *w : {static_cast<QWidget *>(image), static_cast<QWidget *>(spacer), static_cast<QWidget *>(name),
                               static_cast<QWidget *>(shape), static_cast<QWidget *>(count)}) {
                // Every widget of a group carries the module code and number; OpenMenuMap finds a
                // group's caption by that code.
                w->setProperty("HelpKeyword", module->ModuleCode);
                w->setProperty("Tag", module->ModuleNo);
                MenuControlList.append(w);
            }
            // Only the image and the caption get the event filter, so only they react to clicks.
            for (QWidget *w : {static_cast<QWidget *>(image), static_cast<QWidget *>(name)}) {
                w->setCursor(Qt::PointingHandCursor);
                w->setToolTip(TranslateText(module->ModuleName));
                w->installEventFilter(this);
            }
            image->show();
            spacer->show();
            name->show();
            shape->hide();
            count->hide();
        }
    }
    // Zero with no menu items, else five widgets per group.
    pControlCountInGroup = MenuControlList.isEmpty() ? 0 : 5;
}

void TfrmMain::ResizeRules()
{
    int margin = 0;
    int itemWidth = 0;
    // CalcMenuWidth decides whether the groups can be fitted to the panel and yields margin and
    // item width; when it returns false the menu keeps its current geometry. ResizeMenuWidth
    // rewrites the collected rectangles, which are then applied in list order.
    if (pnlTitle && CalcMenuWidth(int(MenuControlList.size()), pControlCountInGroup, pnlTitle->width(), margin, itemWidth)) {
        QList<QRect> geometry;
        for (QWidget *w : std::as_const(MenuControlList))
            geometry.append(w->geometry());
        ResizeMenuWidth(geometry, margin, itemWidth);
        for (int i = 0; i < MenuControlList.size(); ++i)
            MenuControlList.at(i)->setGeometry(geometry.at(i));
        // A caption shows whole: with its short name when that fits, else the name alone, on two
        // lines when one is too narrow (the tool tip has the name too).
        for (QWidget *w : std::as_const(MenuControlList)) {
            auto *label = qobject_cast<QLabel *>(w);
            if (!label || !label->property("fullCaption").isValid())
                continue;
            const QFontMetrics metrics(label->font());
            const QString full = label->property("fullCaption").toString();
            const QString name = label->property("nameOnly").toString();
            const bool fullFits = metrics.horizontalAdvance(full) <= label->width();
            label->setText(fullFits ? full : name);
            // Word wrap only when even the name alone overflows: a 60-wide label with a 90-pixel
            // full caption and a 70-pixel name shows the name wrapped, and with a 50-pixel name it
            // shows the name on one line.
            label->setWordWrap(!fullFits && metrics.horizontalAdvance(name) > label->width());
        }
    }
    // Right-side controls are laid from the last entry leftward with no gap, ending 16 pixels
    // before the panel's right edge; the 32-wide guide button on an 800-wide panel lands at x 752.
    int right = (pnlTitle ? pnlTitle->width() : width()) - 16;
    for (qsizetype i = ControlListAtTitleRight.size() - 1; i >= 0; --i) {
        QWidget *w = ControlListAtTitleRight.at(i);
        w->move(right - w->width(), w->y());
        right -= w->width();
    }
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize lays out the menu and the right-side controls again.
    ResizeRules();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Dragging the title panel moves the window. A press alone never does: the menu items sit on
    // the panel and their presses reach it too, and a window manager that starts a move on the
    // press would take the click away (and move the window instead of opening the item).
    if (watched == pnlTitle) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QWidget *under = pnlTitle->childAt(mouse->position().toPoint());
            // The anchor is recorded only for a left press on bare panel; a press on a menu item
            // or with another button sets (-1,-1), the value meaning no drag.
            m_titleDragFrom = mouse->button() == Qt::LeftButton && !(under && MenuControlList.contains(under))
                ? mouse->globalPosition().toPoint()
                : QPoint(-1, -1);
        } else if (event->type() == QEvent::MouseMove && m_titleDragFrom != QPoint(-1, -1)) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The move starts only after the pointer has travelled the platform's drag distance;
            // the anchor is cleared first so one drag starts only one move.
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->globalPosition().toPoint() - m_titleDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
                m_titleDragFrom = QPoint(-1, -1);
                if (windowHandle())
                    windowHandle()->startSystemMove();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_titleDragFrom = QPoint(-1, -1);
        }
        // Title mouse events always go on to the panel itself.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
            || event->type() == QEvent::MouseButtonRelease)
            return false;
    }
    // A release on the badge count opens pending approvals and is consumed.
    if (watched == Label_MyPendingAuditProcedureOrder_Count && event->type() == QEvent::MouseButtonRelease) {
        if (pendingApprovalOpener())
            pendingApprovalOpener()();
        else
            ShowMyPendingApprovals(false);
        return true;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // A left release on a menu image or caption opens that module's float form; presses are left
    // alone and reach the panel, which anchors no drag for them.
    if (w && MenuControlList.contains(w) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ShowFloatModuleForm(w, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Finds the caption label, not the image, of the given map's group and opens it as a click would;
// returns null when that map has no menu item.
TfrmBase *TfrmMain::OpenMenuMap(const QString &mapModuleCode)
{
    for (QWidget *w : std::as_const(MenuControlList)) {
        if (w->property("HelpKeyword").toString() == mapModuleCode && qobject_cast<QLabel *>(w) && w->objectName().startsWith(QLatin1String("dynamicMenuLabel_")))
            return ShowFloatModuleForm(w, false);
    }
    return nullptr;
}

TfrmBaseMap *TfrmMain::OpenSystemMap()
{
    TfrmBase *form = nullptr;
    // Opened as a free window, not a tab; returns null when the form cannot be opened or is not a
    // map.
    if (!OpenModuleFormFree(QString::fromLatin1(SystemMapCode), form))
        return nullptr;
    auto *map = qobject_cast<TfrmBaseMap *>(form);
    if (!map)
        return nullptr;
    // The title holds the map name, 32 spaces, then the shortcut hint.
    map->setWindowTitle(TranslateText(map->MPModule ? map->MPModule->ModuleName : QStringLiteral("系统导航"))
                        + QString(32, u' ') + QStringLiteral("(") + TranslateText("快捷键") + QStringLiteral("：")
                        + QStringLiteral("Ctrl + Win") + QStringLiteral(")"));
    map->StopAutoTransparent();
    // Centred on the tab area when tabs show, else on the background panel, in global coordinates
    // because the map is a separate window.
    const QRect area = pnlTab->isVisible() ? QRect(pnlTab->mapToGlobal(QPoint(0, 0)), pnlTab->size())
                                           : QRect(RzPanelBackground->mapToGlobal(QPoint(0, 0)), RzPanelBackground->size());
    map->move(area.center() - QPoint(map->width() / 2, map->height() / 2));
    map->raise();
    map->activateWindow();
    return map;
}

// ---------------------------------------------------------------- tabs

bool TfrmMain::IsAllowClose(const QString &formName)
{
    // Only the system map refuses; both close requests and close-button visibility go through
    // this.
    return formName != QLatin1String(SystemMapCode);
}

// Tab data holds each tab's form name, set in CreateTab; captions can differ, so lookups use these
// names.
QStringList TfrmMain::tabNames() const
{
    QStringList names;
    for (int i = 0; i < RzPageControlNavigator->count(); ++i)
        names.append(RzPageControlNavigator->tabBar()->tabData(i).toString());
    return names;
}

int TfrmMain::tabIndexOf(const QString &formName) const
{
    // -1 when no tab carries that form name.
    return int(tabNames().indexOf(formName));
}

bool TfrmMain::LoadTabForm(const QString &formName, const QString &keyFieldValue, TfrmBase *&form)
{
    form = nullptr;
    // Empty names and modules that fail the access check return false with form null.
    if (formName.isEmpty() || !CheckModuleAccess(ModuleCodeOfFormName(formName)))
        return false;
    const int index = tabIndexOf(formName);
    // An existing tab is selected and its form reused with the key value instead of opening a
    // second tab.
    if (index >= 0) {
        RzPageControlNavigator->setCurrentIndex(index);
        return ShowExistingModuleForm(formName, keyFieldValue, false, form);
    }
    return CreateTab(formName, keyFieldValue, form);
}

bool TfrmMain::CreateTab(const QString &formName, const QString &keyFieldValue, TfrmBase *&form)
{
    // Reuses a form already created under this name, else creates one from the module code and
    // names it after the form, so FindFormByName and the tab data agree.
    form = FindFormByName(formName);
    if (!form) {
        if (!CreateModuleForm(form, ModuleCodeOfFormName(formName)) || !form)
            return false;
        form->setObjectName(formName);
    }
    pnlTab->show();
    BackgroundPicture->hide();
    form->setHelpKeyword(formName);
    {
        // Signals are blocked while the form joins the tab control, so tabChanged never sees the
        // new tab before its form name is stored.
        const QSignalBlocker block(RzPageControlNavigator);
        form->showInTab(RzPageControlNavigator);
    }
    const int index = RzPageControlNavigator->indexOf(form);
    // A form that did not end up among the tab pages gives false.
    if (index < 0)
        return false;
    QTabBar *bar = RzPageControlNavigator->tabBar();
    bar->setTabData(index, formName);
    // The caption is the form's tool tip when it has one, else its window title.
    const QString caption = form->toolTip().isEmpty() ? form->windowTitle() : form->toolTip();
    RzPageControlNavigator->setTabText(index, caption);
    RzPageControlNavigator->setTabToolTip(index, caption);
    if (const TModuleClass *module = GetModuleByCode(ModuleCodeOfFormName(formName)); module && module->ImageIndex >= 0)
        RzPageControlNavigator->setTabIcon(index, TfrmBaseImage::instance().icon(module->ImageIndex));
    RzPageControlNavigator->setCurrentIndex(index);
    // Only the current tab shows a close button.
    updateCloseButtons();
    return ShowExistingModuleForm(formName, keyFieldValue, false, form);
}

void TfrmMain::CloseMainFormTagSheet(const QString &formName)
{
    // removeTab only detaches the page widget and does not delete it; when the last tab goes, the
    // background picture returns.
    const int index = tabIndexOf(formName);
    if (index >= 0)
        RzPageControlNavigator->removeTab(index);
    if (RzPageControlNavigator->count() == 0) {
        pnlTab->hide();
        BackgroundPicture->show();
    }
    updateCloseButtons();
}

void TfrmMain::tabCloseRequested(int index)
{
    // The form is matched by its help keyword, which CreateTab set to the form name; the keyword
    // is cleared before close is called.
    const QString name = RzPageControlNavigator->tabBar()->tabData(index).toString();
    if (!IsAllowClose(name))
        return;
    for (TfrmBase *form : ModuleWindows()) {
        if (form->helpKeyword() == name) {
            form->setHelpKeyword(QString());
            form->close();
            break;
        }
    }
    // A window that refused to close keeps its tab; one that closed took its tab along.
    if (const int left = tabIndexOf(name); left >= 0 && !RzPageControlNavigator->widget(left)->isVisible())
        CloseMainFormTagSheet(name);
}

void TfrmMain::tabChanged(int index)
{
    // Also runs with -1 after the last tab goes; a selected tab's form is shown again through
    // ShowExistingModuleForm with no key value.
    updateCloseButtons();
    if (index < 0)
        return;
    const QString name = RzPageControlNavigator->tabBar()->tabData(index).toString();
    TfrmBase *form = nullptr;
    if (!name.isEmpty())
        ShowExistingModuleForm(name, QString(), false, form);
}

void TfrmMain::updateCloseButtons()
{
    QTabBar *bar = RzPageControlNavigator->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        // Tabs without a right-side button widget are skipped.
        if (QWidget *button = bar->tabButton(i, QTabBar::RightSide))
            button->setVisible(i == bar->currentIndex() && IsAllowClose(bar->tabData(i).toString()));
    }
}

void TfrmMain::showTabMenu(const QPoint &pos)
{
    Q_UNUSED(pos);
    // The popup gets one temporary button; deleteLater defers freeing it until control returns to
    // the event loop.
    auto *closeOthers = new QPushButton(TfrmBaseImage::instance().icon(48), TranslateText("关闭其它标签"), this);
    closeOthers->hide();
    connect(closeOthers, &QPushButton::clicked, this, &TfrmMain::CloseOtherTabs);
    PopupButtonList(RzPageControlNavigator->tabBar(), {closeOthers}, 120, true);
    closeOthers->deleteLater();
}

void TfrmMain::CloseOtherTabs()
{
    const int current = RzPageControlNavigator->currentIndex();
    const QString active = current >= 0 ? RzPageControlNavigator->tabBar()->tabData(current).toString() : QString();
    // Walks backwards because closing a tab shifts the indexes after it; the active tab and the
    // system map stay.
    for (int i = RzPageControlNavigator->count() - 1; i >= 0; --i) {
        const QString name = RzPageControlNavigator->tabBar()->tabData(i).toString();
        if (name != active && IsAllowClose(name))
            tabCloseRequested(i);
    }
    // Selects the kept tab again by name, since its index may have moved.
    if (const int index = tabIndexOf(active); index >= 0)
        RzPageControlNavigator->setCurrentIndex(index);
}

void TfrmMain::SaveOpenTabs() const
{
    // Stores module numbers, not names, as a comma list; tab names that are not module codes are
    // skipped. Tabs for modules 12 and 40 store "12,40".
    QStringList numbers;
    for (const QString &name : tabNames()) {
        if (const TModuleClass *module = GetModuleByCode(name))
            numbers.append(QString::number(module->ModuleNo));
    }
    WriteIniText(LocalFolders::instance().recentLogModuleValueIni(), QStringLiteral("RecentModule"),
                 QStringLiteral("LastVisibleModuleNoList"), numbers.join(u','));
}

void TfrmMain::ReopenLastTabs()
{
    const QString list = ReadIniText(LocalFolders::instance().recentLogModuleValueIni(), QStringLiteral("RecentModule"),
                                     QStringLiteral("LastVisibleModuleNoList"));
    // Empty parts, non-numbers, unknown numbers and map modules are skipped; every other module
    // opens through LoadTabForm, so the access check still applies.
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        const TModuleClass *module = ok ? GetModuleByNo(number) : nullptr;
        if (!module || isMapModule(*module))
            continue;
        TfrmBase *form = nullptr;
        LoadTabForm(module->ModuleCode, QString(), form);
    }
}

// ---------------------------------------------------------------- the rest

bool TfrmMain::ApplicationCheckUnsavedData()
{
    // Only forms in tabs are asked. Returns true when CheckUnsavedData decides to close; otherwise
    // it selects the tab of the form it reported, if any.
    QList<TfrmBase *> forms;
    for (const QString &name : tabNames()) {
        if (TfrmBase *form = FindFormByName(name))
            forms.append(form);
    }
    TfrmBase *left = nullptr;
    if (CheckUnsavedData(forms, &left) == UnsavedDecision::Close)
        return true;
    if (left) {
        if (const int index = tabIndexOf(left->helpKeyword()); index >= 0)
            RzPageControlNavigator->setCurrentIndex(index);
    }
    return false;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Before login, or while the application is already terminating, the check is skipped; a
    // refusal keeps the window open and the clock running.
    if (m_loggedIn && !ApplicationIsTerminating() && !ApplicationCheckUnsavedData()) {
        event->ignore();
        return;
    }
    // The clock stops before shutdown, so no later tick runs the periodic procedures.
    tmr1sForServerDateTime->stop();
    if (!m_shutDown) {
        m_shutDown = true;
        ShutDownApplication(m_loggedIn, [this] { SaveOpenTabs(); });
    }
    event->accept();
    // Free windows (maps) do not keep the program alive once the main window is closed.
    for (TfrmBase *form : ModuleWindows()) {
        if (form->isWindow() && form->isVisible())
            form->hide();
    }
    QWidget::closeEvent(event);
}

void TfrmMain::Refresh_PendingAuditProcedureOrder_Count(int intMessageCount)
{
    // Does nothing while the count label does not exist; counts of zero or less hide both label
    // and shape.
    if (!Label_MyPendingAuditProcedureOrder_Count)
        return;
    Label_MyPendingAuditProcedureOrder_Count->setText(QString::number(intMessageCount));
    Label_MyPendingAuditProcedureOrder_Count->setVisible(intMessageCount > 0);
    Shape_MyPendingAuditProcedureOrder_Count->setVisible(intMessageCount > 0);
}

void TfrmMain::ClockTick()
{
    LoginState &login = loginState();
    // Each tick advances the login state's server time through ServerClock, which refetches on an
    // hour change, then runs every registered periodic procedure.
    login.ServerDateTime = m_clock->tick(login.ServerDateTime);
    RunPeriodicProcedures();
}

}
