/*
 * Tests TfrmBase module windows: hosting them in a tab, as a free window or modally; closing them
 * with Esc; dispatching hot keys taken from captions and placeholders; the factory that picks a
 * window class from a module code; unique window names; reuse of free windows; operation rights
 * and module access; recent-log settings; and the image repository. The fixture registers a
 * factory for each of five base class names, each building a TfrmProbe that remembers that name,
 * so a test can see which class the factory chose. TearDown unregisters every class, deletes the
 * windows that are still alive and clears the hooks the tests install.
 */
#include "client/windows/base/ButtonEdit.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/WindowList.h"
#include "client/app/IniAccess.h"

#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro::test {
namespace {

// A module window that counts its life-cycle calls and carries controls with hot keys.
class TfrmProbe : public TfrmBase
{
public:
    // Builds one control per hot-key case and registers each with addComponent. The cases are
    // blanks inside the parentheses (F3), a caption that merely begins with its key (F4), a button
    // inside a disabled panel (F5), a Shift modifier, and placeholders on edits and button edits,
    // including a read-only one. Click counters record which control received a key.
    explicit TfrmProbe(QString className = QStringLiteral("TfrmProbe"))
        : kind(std::move(className))
    {
        auto *layout = new QVBoxLayout(this);
        save = add<QPushButton>(layout, "保存 ( F3 )");
        startsWith = add<QPushButton>(layout, "(F4) 开始");
        auto *panel = new QWidget(this);
        auto *panelLayout = new QVBoxLayout(panel);
        inDisabledPanel = new QPushButton(QStringLiteral("审核 (F5)"), panel);
        panelLayout->addWidget(inDisabledPanel);
        // Only the panel is disabled; the button keeps its own enabled flag, and F5 must still not
        // reach it.
        panel->setEnabled(false);
        layout->addWidget(panel);
        addComponent(inDisabledPanel);
        shiftButton = add<QPushButton>(layout, "导出 (Shift+F2)");
        name = new QLineEdit(this);
        name->setPlaceholderText(QStringLiteral("名称(Ctrl+1)"));
        layout->addWidget(name);
        addComponent(name);
        readOnlyPopup = new TButtonEdit(this);
        readOnlyPopup->setPlaceholderText(QStringLiteral("(Ctrl+2)"));
        readOnlyPopup->setReadOnly(true);
        layout->addWidget(readOnlyPopup);
        addComponent(readOnlyPopup);
        popup = new TButtonEdit(this);
        popup->setPlaceholderText(QStringLiteral("供应商 (Ctrl+3)"));
        layout->addWidget(popup);
        addComponent(popup);
        quantity = new QLineEdit(this);
        quantity->setPlaceholderText(QStringLiteral("数量(Alt+1)"));
        layout->addWidget(quantity);
        addComponent(quantity);
        radio = new QRadioButton(QStringLiteral("已审核 (Alt+2)"), this);
        layout->addWidget(radio);
        addComponent(radio);
        link = new TClickLabel(QStringLiteral("客户 (Alt+3)"), this);
        layout->addWidget(link);
        addComponent(link);
        connect(save, &QPushButton::clicked, this, [this] { ++saveClicks; });
        connect(startsWith, &QPushButton::clicked, this, [this] { ++startClicks; });
        connect(inDisabledPanel, &QPushButton::clicked, this, [this] { ++auditClicks; });
        connect(shiftButton, &QPushButton::clicked, this, [this] { ++exportClicks; });
        connect(readOnlyPopup, &TButtonEdit::buttonClicked, this, [this] { ++readOnlyPopupClicks; });
        connect(popup, &TButtonEdit::buttonClicked, this, [this] { ++popupClicks; });
        connect(link, &TClickLabel::clicked, this, [this] { ++linkClicks; });
    }

    // Counts calls before delegating, so tests can show InitForm runs once per window however
    // often it is shown.
    void InitForm() override
    {
        ++initFormCalls;
        TfrmBase::InitForm();
    }
    void AfterFormShow() override { ++afterShowCalls; }

    template<typename T>
    T *add(QVBoxLayout *layout, const char *caption)
    {
        auto *w = new T(QString::fromUtf8(caption), this);
        layout->addWidget(w);
        addComponent(w);
        return w;
    }

    // The class name this probe was registered under, or "TfrmProbe" when built directly.
    QString kind;
    int initFormCalls = 0;
    int afterShowCalls = 0;
    int saveClicks = 0, startClicks = 0, auditClicks = 0, exportClicks = 0;
    int readOnlyPopupClicks = 0, popupClicks = 0, linkClicks = 0;
    QPushButton *save, *startsWith, *inDisabledPanel, *shiftButton;
    QLineEdit *name, *quantity;
    TButtonEdit *readOnlyPopup, *popup;
    QRadioButton *radio;
    TClickLabel *link;
};

class TfrmBaseTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (const char *name : {"TfrmBaseData", "TfrmBaseDataEdit", "TfrmBaseOrder", "TfrmBaseReport", "TfrmBaseMap"}) {
            const QString className = QString::fromLatin1(name);
            // className is captured by value because the loop variable changes after each
            // registration.
            RegisterFormClass(className, [className] { return new TfrmProbe(className); });
        }
    }
    void TearDown() override
    {
        for (const QString &name : RegisteredFormClasses())
            UnregisterFormClass(name);
        // Windows already deleted by a test appear as null QPointers, and deleting null does
        // nothing.
        qDeleteAll(m_windows);
        setRecentModulesChooser({});
        setSystemMapOpener({});
        setMainWindow(nullptr);
        WindowTest::TearDown();
    }
    // Creates a window with the given object name and records it for deletion in TearDown.
    TfrmProbe *probe(const QString &name = QStringLiteral("frmGoods"))
    {
        auto *form = new TfrmProbe;
        form->setObjectName(name);
        m_windows.append(form);
        return form;
    }

    QList<QPointer<TfrmBase>> m_windows;
};

TEST_F(TfrmBaseTest, OpensAsTabFreeAndModalAndClosesWithEsc)
{
    TfrmProbe *form = probe();

    // As a tab page.
    QTabWidget tabs;
    tabs.resize(800, 600);
    tabs.show();
    // The first show runs InitForm, which fills MP from the window name and sets the module's
    // title.
    form->showInTab(&tabs);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(form->host(), TfrmBase::Host::Tab);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->initFormCalls, 1);
    EXPECT_EQ(form->MP->ModuleCode, "frmGoods");
    EXPECT_EQ(form->windowTitle(), "商品");
    // AfterFormShow runs later from the event loop, so the test waits for it.
    EXPECT_TRUE(waitFor([&] { return form->afterShowCalls == 1; }));
    form->name->setFocus();
    // Esc pressed inside an edit closes the tab page, removing it from the tab widget.
    pressKey(form->name, Qt::Key_Escape);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FindFormByName(QStringLiteral("frmGoods")), form);  // closed windows stay in the list

    // As a free window.
    form->showFree();
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->host(), TfrmBase::Host::Free);
    EXPECT_TRUE(waitFor([&] { return form->afterShowCalls == 2; }));
    pressKey(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    // Modally: showModal returns when Esc closes the window.
    bool wasModal = false;
    // showModal blocks until the window closes, so a 10 ms timer does the work inside the modal
    // loop. Once the window is visible, it checks modality and sends Esc through the window system
    // as a real key.
    QTimer modal;
    modal.setInterval(10);
    QObject::connect(&modal, &QTimer::timeout, form, [&] {
        if (!form->isVisible())
            return;
        modal.stop();
        wasModal = form->isShownModal() && QApplication::activeModalWidget() == form;
        form->save->setFocus();
        keyThroughWindow(form, Qt::Key_Escape);
    });
    modal.start();
    form->showModal();
    modal.stop();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form->isShownModal());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->initFormCalls, 1);  // once per window
    // Each modal or free show adds an AfterFormShow call, so only a lower bound is checked.
    EXPECT_GE(form->afterShowCalls, 2);

    // Back into a tab after all that.
    form->showInTab(&tabs);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_TRUE(form->isVisible());
}

// With key preview on and this widget registered as the main window, Esc neither hides it nor
// counts as handled.
TEST_F(TfrmBaseTest, EscDoesNotCloseTheMainWindow)
{
    QWidget main;
    setKeyPreview(&main, true);
    setMainWindow(&main);
    main.show();
    pressKey(&main, Qt::Key_Escape);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(DispatchHotKey(&main, Qt::Key_Escape, Qt::NoModifier));
}

TEST_F(TfrmBaseTest, HotKeysReachTheRightControl)
{
    TfrmProbe *form = probe();
    form->showFree();
    // Focus goes only to active windows, and the hot keys below depend on focus.
    ASSERT_TRUE(activate(form));

    pressKey(form, Qt::Key_F3);
    EXPECT_EQ(form->saveClicks, 1);  // "保存 ( F3 )": blanks removed

    EXPECT_FALSE(DispatchHotKey(form, Qt::Key_F4, Qt::NoModifier));  // caption only begins with it
    EXPECT_EQ(form->startClicks, 0);

    EXPECT_FALSE(DispatchHotKey(form, Qt::Key_F5, Qt::NoModifier));  // its panel is disabled
    EXPECT_EQ(form->auditClicks, 0);

    pressKey(form, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(form->exportClicks, 1);

    // Ctrl+1 comes from the name edit's placeholder, so focus moves there from the quantity edit.
    // Alt+1 moves it back.
    pressKey(form->quantity, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(form->name->hasFocus());
    pressKey(form->name, Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(form->quantity->hasFocus());

    // A read-only button edit takes the key without acting; a writable one gets the focus and
    // its button is pressed.
    EXPECT_TRUE(DispatchHotKey(form, Qt::Key_2, Qt::ControlModifier));
    EXPECT_EQ(form->readOnlyPopupClicks, 0);
    EXPECT_FALSE(form->readOnlyPopup->hasFocus());
    pressKey(form->quantity, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(form->popupClicks, 1);
    EXPECT_TRUE(form->popup->hasFocus());

    // Alt+2 checks the radio button and Alt+3 clicks the link label, both through their captions.
    pressKey(form->popup, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(form->radio->isChecked());
    pressKey(form->popup, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(form->linkClicks, 1);

    // A hidden button is never pressed.
    form->save->hide();
    EXPECT_FALSE(DispatchHotKey(form, Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(form->saveClicks, 1);

    // A key that the edit does not take travels to the window once: one press, one click.
    form->shiftButton->show();
    pressKey(form->name, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(form->exportClicks, 2);
}

// Ctrl+Tab calls the recent-modules chooser and Ctrl+Super calls the system map opener, but only
// while no modal window is open.
TEST_F(TfrmBaseTest, CtrlTabAndCtrlWinOutsideModalWindowsOnly)
{
    int chooserCalls = 0;
    int mapCalls = 0;
    setRecentModulesChooser([&](QWidget *) { ++chooserCalls; });
    setSystemMapOpener([&](QWidget *) { ++mapCalls; });
    TfrmProbe *form = probe();
    form->showFree();
    pressKey(form->name, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(chooserCalls, 1);
    pressKey(form->name, Qt::Key_Super_L, Qt::ControlModifier);
    EXPECT_EQ(mapCalls, 1);
    form->hide();

    // Runs inside the modal loop 50 ms after showModal starts. Closing the window lets showModal
    // return.
    QTimer::singleShot(50, form, [&] {
        EXPECT_FALSE(DispatchHotKey(form, Qt::Key_Tab, Qt::ControlModifier));
        form->close();
    });
    form->showModal();
    EXPECT_EQ(chooserCalls, 1);
}

TEST_F(TfrmBaseTest, FactoryPicksTheClassAndNamesTheWindow)
{
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    // Each case gives a module code, whether a window should be created and the registered class
    // name expected to build it.
    const struct
    {
        const char *code;
        bool created;
        const char *kind;
    } cases[] = {
        {"", false, ""},
        {"frmGoods", true, "TfrmBaseData"},
        {"frmGoodsEdit", true, "TfrmBaseDataEdit"},      // no module of its own; base is BaseData
        {"frmPurchaseOrderEdit", false, ""},             // base is an Order: the full code's type
        {"frmPurchaseOrder", true, "TfrmBaseOrder"},
        {"frmSalesReport", true, "TfrmBaseReport"},
        {"frmMapSystemNavigation", true, "TfrmBaseMap"},
        {"frmNoSuchModule", false, ""},                  // unknown code: silently false
        {"frmStrange", false, ""},                       // unknown type: silently false
        {"frmMrpOperation", false, ""},                  // "Other" without its class: a message
    };
    for (const auto &c : cases) {
        TfrmBase *form = nullptr;
        // On success the out-parameter receives a hidden window named exactly after the code.
        const bool created = CreateModuleForm(form, QString::fromLatin1(c.code));
        EXPECT_EQ(created, c.created) << c.code;
        if (created) {
            m_windows.append(form);
            EXPECT_EQ(static_cast<TfrmProbe *>(form)->kind, QString::fromLatin1(c.kind)) << c.code;
            EXPECT_EQ(form->objectName(), QString::fromLatin1(c.code));
            EXPECT_FALSE(form->isVisible());
        }
    }
    // Only the unregistered class is reported, to the user in words of the interface.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages.at(0), QStringLiteral("【物料需求】\n此功能在本版本中尚未提供。"));

    // A registered special class "T" + code wins over the type.
    RegisterFormClass(QStringLiteral("TfrmMrpOperation"), [] { return new TfrmProbe(QStringLiteral("special")); });
    TfrmBase *special = nullptr;
    ASSERT_TRUE(CreateModuleForm(special, QStringLiteral("frmMrpOperation")));
    m_windows.append(special);
    EXPECT_EQ(static_cast<TfrmProbe *>(special)->kind, "special");

    // The module's icon.
    TfrmBase *order = FindFormByName(QStringLiteral("frmPurchaseOrder"));
    ASSERT_TRUE(order);
    EXPECT_FALSE(order->windowIcon().isNull());
}

// A second window of the same code is named with "_2". Both windows resolve to the same module
// once initialised.
TEST_F(TfrmBaseTest, SecondWindowOfACodeIsNumberedAndFindsItsModule)
{
    TfrmBase *first = nullptr;
    TfrmBase *second = nullptr;
    ASSERT_TRUE(CreateModuleForm(first, QStringLiteral("frmGoods")));
    m_windows.append(first);
    ASSERT_TRUE(CreateModuleForm(second, QStringLiteral("frmGoods")));
    m_windows.append(second);
    EXPECT_EQ(first->objectName(), "frmGoods");
    EXPECT_EQ(second->objectName(), "frmGoods_2");
    first->InitForm();
    second->InitForm();
    ASSERT_TRUE(first->MP && second->MP);
    EXPECT_EQ(second->MP->ModuleCode, "frmGoods");
    // Only a numeric suffix is stripped: "_12" goes, "_x" stays part of the code.
    EXPECT_EQ(ModuleCodeOfFormName(QStringLiteral("frmGoods_12")), "frmGoods");
    EXPECT_EQ(ModuleCodeOfFormName(QStringLiteral("frmGoods_x")), "frmGoods_x");

    // Selection windows ("_63") do not count.
    delete first;
    delete second;
    // A selection window named with "_63" does not occupy the base name, so "frmGoods" is still
    // free. Once a plain frmGoods exists, the next name is "_2".
    TfrmProbe *selector = probe(QStringLiteral("frmGoods_63"));
    Q_UNUSED(selector);
    EXPECT_EQ(UniqueFormName(QStringLiteral("frmGoods")), "frmGoods");
    probe(QStringLiteral("frmGoods"));
    EXPECT_EQ(UniqueFormName(QStringLiteral("frmGoods")), "frmGoods_2");
}

TEST_F(TfrmBaseTest, OpenFreeShowsTheExistingWindowAndRemembersTheModule)
{
    TfrmBase *map = nullptr;
    // Opening frees the map window and records its module number, 1001, as the only recent module.
    ASSERT_TRUE(OpenModuleFormFree(QStringLiteral("frmMapSystemNavigation"), map));
    m_windows.append(map);
    EXPECT_TRUE(map->isVisible());
    map->close();
    TfrmBase *again = nullptr;
    // A closed window is shown again rather than replaced, and its help keyword is its module
    // code.
    ASSERT_TRUE(OpenModuleFormFree(QStringLiteral("frmMapSystemNavigation"), again));
    EXPECT_EQ(again, map);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->helpKeyword(), "frmMapSystemNavigation");
    EXPECT_EQ(LoadRecentModuleList(), QList<int>{1001});

    // A key value handed to an existing window.
    TfrmBase *shown = nullptr;
    // Hands the key value "42" to the window already open for this code.
    ASSERT_TRUE(ShowExistingModuleForm(QStringLiteral("frmMapSystemNavigation"), QStringLiteral("42"), false, shown));
    EXPECT_EQ(shown->KeyFieldValue(), "42");
}

TEST_F(TfrmBaseTest, OperationRightsAndModuleAccess)
{
    TfrmProbe *form = probe();
    // The first source answers rights only for employee 7 on module 10001, so these assertions
    // need the fixture's login to be that employee. The second, access source is left empty here.
    setRightSources({[](int employeeNo, int moduleNo) -> QList<OperationRight> {
                         if (employeeNo == 7 && moduleNo == 10001)
                             return {{QStringLiteral("add"), true}, {QStringLiteral("edit"), false}};
                         return {};
                     },
                     {}});
    form->InitForm();
    EXPECT_TRUE(form->GetOperationRight(QStringLiteral("add")));
    EXPECT_FALSE(form->GetOperationRight(QStringLiteral("edit")));
    EXPECT_FALSE(form->GetOperationRight(QStringLiteral("delete")));  // no row
    // The system flag grants every operation, whether or not a row exists.
    loginState().EmployeeSystemFlag = true;
    EXPECT_TRUE(form->GetOperationRight(QStringLiteral("delete")));
    EXPECT_TRUE(form->GetOperationRight(QStringLiteral("anything")));

    // Access: modules without right control and unknown codes are open to all.
    loginState().EmployeeSystemFlag = false;
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    // A module without right control and an unknown code both pass without a message.
    EXPECT_TRUE(CheckModuleAccess(QStringLiteral("frmPurchaseOrder")));
    EXPECT_TRUE(CheckModuleAccess(QStringLiteral("frmNoSuchModule")));
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_FALSE(CheckModuleAccess(QStringLiteral("frmGoods")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages.at(0), "模块【商品】:\n对不起，您没有该模块的访问权限。");
    // Access now depends on the function: module 10001 is allowed and the supplier module is
    // refused, which adds the second message.
    setRightSources({{}, [](int, int moduleNo) { return moduleNo == 10001; }});
    EXPECT_TRUE(CheckModuleAccess(QStringLiteral("frmGoods")));
    EXPECT_FALSE(CheckModuleAccess(QStringLiteral("frmSupplier")));
    loginState().EmployeeSystemFlag = true;
    // The system flag overrides the refusal without showing another message.
    EXPECT_TRUE(CheckModuleAccess(QStringLiteral("frmSupplier")));
    EXPECT_EQ(shownMessages.size(), 2);
}

TEST_F(TfrmBaseTest, RecentLogStores)
{
    EXPECT_TRUE(WriteModuleViewSetting(10001, QStringLiteral("DBGridFontSize"), QStringLiteral("11")));
    EXPECT_EQ(ReadModuleViewSetting(10001, QStringLiteral("DBGridFontSize")), "11");
    const QString file = LocalFolders::instance().recentLogModuleValueIni();
    EXPECT_TRUE(file.endsWith("RecentLog/RecentLog_ModuleValue.ini"));
    EXPECT_EQ(ReadIniText(file, QStringLiteral("10001"), QStringLiteral("DBGridFontSize")), "11");

    const struct
    {
        const char *stored;
        bool value;
    } booleans[] = {{"否", false}, {"0", false}, {"", false}, {"FALSE", false}, {"No", true}, {"1", true}};
    for (const auto &b : booleans) {
        WriteModuleViewSetting(10001, QStringLiteral("HideEmptyInputControl"), QString::fromUtf8(b.stored));
        EXPECT_EQ(ReadModuleViewBool(10001, QStringLiteral("HideEmptyInputControl")), b.value) << b.stored;
    }

    // Field values go to their own file, in a section named by module number and field index, here
    // "10001_1".
    EXPECT_TRUE(WriteFieldValueLog(10001, 1, QStringLiteral("LastSelected_KeyFieldValue"), QStringLiteral("57")));
    EXPECT_EQ(ReadIniText(LocalFolders::instance().recentLogModuleFieldValueIni(), QStringLiteral("10001_1"),
                          QStringLiteral("LastSelected_KeyFieldValue")),
              "57");

    // Numbers that are no longer modules (and repeats) are dropped on loading.
    WriteIniText(file, QStringLiteral("RecentModule"), QStringLiteral("ModuleNoList"),
                 QStringLiteral("11001,99999,10001,11001,x"));
    // 99999 is not a module, the second 11001 is a repeat and "x" is not a number, leaving
    // 11001,10001.
    EXPECT_EQ(LoadRecentModuleList(), (QList<int>{11001, 10001}));
    // Moving 10001 gives 10001,11001. Moving 12001, which is absent, puts it in front, giving
    // 12001,10001,11001.
    MoveToFrontOfRecentModuleList(10001);
    MoveToFrontOfRecentModuleList(12001);
    EXPECT_EQ(ReadIniText(file, QStringLiteral("RecentModule"), QStringLiteral("ModuleNoList")), "12001,10001,11001");
}

TEST_F(TfrmBaseTest, ImageRepository)
{
    TfrmBaseImage &images = TfrmBaseImage::instance();
    // Indexes outside 0 to ImageCount - 1 give null pixmaps; 224 is inside that range.
    EXPECT_TRUE(images.image32(-1).isNull());
    EXPECT_TRUE(images.image32(TfrmBaseImage::ImageCount).isNull());
    EXPECT_TRUE(images.image16(TfrmBaseImage::ImageCount).isNull());
    EXPECT_EQ(images.image32(224).size(), QSize(32, 32));
    EXPECT_EQ(images.image16(224).size(), QSize(16, 16));
    // Equal cache keys show that the same pixmap is returned rather than drawn again.
    EXPECT_EQ(images.image16(5).cacheKey(), images.image16(5).cacheKey());  // made once
    EXPECT_EQ(TfrmBaseImage::glyphOf(16), TfrmBaseImage::Check);
    EXPECT_EQ(TfrmBaseImage::glyphOf(152), TfrmBaseImage::Question);
    EXPECT_EQ(TfrmBaseImage::glyphOf(399), TfrmBaseImage::Tile);
    // Different indexes draw differently.
    EXPECT_NE(images.image32(200).toImage(), images.image32(201).toImage());
}

}
}
