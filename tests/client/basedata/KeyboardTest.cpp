// The keyboard as a clerk uses it, against a real server: every hot key shown in the goods list,
// the goods edit window and the selection pop-up, typed through the top-level window as the window
// system delivers it (not sent to a widget), does what its caption says.
#include "client/workbook/WorkbookFiles.h"
#include "client/basedata/BaseDataServerFixture.h"

#include "client/basedata/BaseDataEditor.h"
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/SelectionHooks.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/windows/base/ButtonEdit.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/edit/TTextFieldControl.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Closes every module window that shows modally over the windows under test (other than those
// listed in `keep`), remembering its title.
class ModalRecorder
{
public:
    ModalRecorder()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || keep.contains(modal) || !qobject_cast<TfrmBase *>(modal))
                return;
            titles << modal->windowTitle();
            modal->close();
        });
        m_timer.start();
    }

    QStringList titles;
    QList<QPointer<QWidget>> keep;

private:
    QTimer m_timer;
};

// A widget that shows a hot key, and the key.
struct HotKeyTarget
{
    QPointer<QWidget> widget;
    HotKey key;
    QString caption;
};

QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return hotKeyOfCaption(b->text()).key ? b->text() : b->toolTip();
    if (auto *l = qobject_cast<TClickLabel *>(w))
        return hotKeyOfCaption(l->text()).key ? l->text() : l->toolTip();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->placeholderText();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->placeholderText();
    return QString();
}

// Every visible, enabled widget of the window that shows a hot key, in creation order. Check boxes
// name their key for the user to read only; read-only inputs take no key.
QList<HotKeyTarget> hotKeyTargets(QWidget *window)
{
    QList<HotKeyTarget> targets;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || qobject_cast<QCheckBox *>(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w); e && e->isReadOnly())
            continue;
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget()))
            continue;  // the editor of a combo box: the combo box counts
        const QString caption = captionOf(w);
        const HotKey key = hotKeyOfCaption(caption);
        if (key.key)
            targets.append({w, key, caption});
    }
    return targets;
}

// What typing a target's key through the window did, checked against what its caption promises:
// Esc closes the window; a button or a link is clicked; a button input opens its selection
// pop-up; an input gets the focus.
QString checkTarget(QWidget *window, const HotKeyTarget &target, ModalRecorder &modals)
{
    QWidget *w = target.widget;
    const QString name = target.caption + QStringLiteral(" [") + w->metaObject()->className() + QStringLiteral("]");
    bool clicked = false;
    QMetaObject::Connection connection;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        connection = QObject::connect(b, &QAbstractButton::clicked, [&clicked] { clicked = true; });
    else if (auto *l = qobject_cast<TClickLabel *>(w))
        connection = QObject::connect(l, &TClickLabel::clicked, [&clicked] { clicked = true; });
    if (w->hasFocus())
        w->clearFocus();
    modals.titles.clear();
    QPointer<QWidget> guard(window);
    keyThroughWindow(window, target.key.key, target.key.modifiers);
    QApplication::processEvents();
    QObject::disconnect(connection);
    if (target.key.key == Qt::Key_Escape && target.key.modifiers == Qt::NoModifier) {
        if (guard && guard->isVisible())
            return name + QStringLiteral(": the window stays open");
        return QString();
    }
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<TClickLabel *>(w))
        return clicked ? QString() : name + QStringLiteral(": not clicked");
    if (auto *edit = qobject_cast<TButtonEdit *>(w)) {
        if (modals.titles.isEmpty() || !modals.titles.first().startsWith(QStringLiteral("选择")))
            return name + QStringLiteral(": no selection pop-up (") + modals.titles.join(u',') + u')';
        return QString();
    }
    if (!guard || !guard->focusWidget() || (guard->focusWidget() != w && !w->isAncestorOf(guard->focusWidget())))
        return name + QStringLiteral(": no focus (focus at ")
            + (guard && guard->focusWidget() ? guard->focusWidget()->objectName() : QStringLiteral("none")) + u')';
    return QString();
}

// A pop-up the keys did not close is closed (failing the test, not hanging it).
void closeWhenLeftOpen(QWidget *popup)
{
    if (popup->isVisible()) {
        ADD_FAILURE() << "the keys left the pop-up open";
        popup->close();
    }
}

class KeyboardTest : public BaseDataServerTest
{
protected:
    void SetUp() override
    {
        startAndLogIn(QStringLiteral("keys"));
        RegisterBaseDataListClass();
        RegisterBaseDataEditClasses();
        InstallSelectionHooks();
        InstallBaseDataEditor();
        // The import and export keys ask for a file: answered with cancel unless a test asks.
        workbook::setOpenFileChooser([](QWidget *) { return QString(); });
        workbook::setSaveFileChooser([](QWidget *, const QString &) { return QString(); });
        // Questions are answered "no", other messages confirmed.
        answerDialogs([](TfrmMessageDialog *dialog) {
            if (dialog->DialogType == TfrmMessageDialog::Question || dialog->DialogType == TfrmMessageDialog::YesNoCancel)
                dialog->cancelButton()->click();
            else
                dialog->okButton()->click();
        });
        basics = addGoodsBasics();
        menswear = basics.goodsType;
        womenswear = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("02")},
                                                {QStringLiteral("GoodsTypeName"), QStringLiteral("女装")}});
        goods = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G100")},
                                       {QStringLiteral("GoodsName"), QStringLiteral("衬衫")},
                                       {QStringLiteral("GoodsTypeNo"), womenswear}});
        ASSERT_TRUE(cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmGoods")->ModuleNo));
    }

    void TearDown() override
    {
        setRecentModulesChooser({});
        workbook::setOpenFileChooser({});
        workbook::setSaveFileChooser({});
        BaseDataServerTest::TearDown();
    }

    TfrmBaseData *openList()
    {
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, QStringLiteral("frmGoods")))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (!list)
            return nullptr;
        list->resize(1200, 700);
        list->show();
        activate(list);
        if (!list->locateKey(goods))
            return nullptr;
        list->dbgDetail->setFocus();
        return list;
    }

    // The goods edit window as the list opens it, shown as a window of its own.
    TfrmBaseDataEdit *openEdit(const QString &key, int editType)
    {
        const TModuleClass *m = GetModuleByCode(u"frmGoods");
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, QStringLiteral("frmGoodsEdit")))
            return nullptr;
        auto *window = qobject_cast<TfrmBaseDataEdit *>(form);
        if (!window)
            return nullptr;
        window->MP = ModuleInfo{m->ModuleNo, m->ModuleCode, m->ModuleName, m->ModuleTypeCode, m->ImageIndex, m->RightControlEnabled};
        window->setKeyFieldValue(key);
        window->EditTypeFlag = editType;
        window->show();
        activate(window);
        // The record is shown once the events queued by opening it have run.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return window;
    }

    // Runs every hot key of the window made by `open`, each on a freshly opened window.
    QStringList runEveryHotKey(const std::function<QWidget *()> &open, int *count)
    {
        QStringList failures;
        ModalRecorder modals;
        QPointer<QWidget> window = open();
        if (!window)
            return {QStringLiteral("the window did not open")};
        const int targets = int(hotKeyTargets(window).size());
        *count = targets;
        for (int i = 0; i < targets; ++i) {
            if (!window || !window->isVisible()) {
                delete window.data();
                window = open();
            }
            const QList<HotKeyTarget> now = hotKeyTargets(window);
            if (i >= now.size()) {
                failures << QStringLiteral("hot key %1 is gone after reopening").arg(i);
                continue;
            }
            const QString failure = checkTarget(window, now[i], modals);
            if (!failure.isEmpty())
                failures << failure;
        }
        delete window.data();
        return failures;
    }

    GoodsBasics basics;
    QString menswear;
    QString womenswear;
    QString goods;
};


}

TEST_F(KeyboardTest, EveryHotKeyOfTheListWorksThroughTheWindow)
{
    int count = 0;
    const QStringList failures = runEveryHotKey([this] { return openList(); }, &count);
    EXPECT_GE(count, 6);  // add, edit, delete, import, export, exit
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // Enter on a row opens it, Ctrl+Tab offers the recent modules, F5 (export) says what it does.
    ModalRecorder modals;
    TfrmBaseData *list = openList();
    ASSERT_TRUE(list);
    keyThroughWindow(list, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !modals.titles.isEmpty(); }));
    EXPECT_EQ(modals.titles.first(), QStringLiteral("修改【商品】"));
    QWidget *chooserFor = nullptr;
    setRecentModulesChooser([&chooserFor](QWidget *form) { chooserFor = form; });
    keyThroughWindow(list, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(chooserFor, list);
    // F5 is the export: it asks where to save (answered with cancel).
    QStringList asked;
    workbook::setSaveFileChooser([&asked](QWidget *, const QString &name) {
        asked << name;
        return QString();
    });
    keyThroughWindow(list, Qt::Key_F5);
    workbook::setSaveFileChooser([](QWidget *, const QString &) { return QString(); });
    EXPECT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
}

TEST_F(KeyboardTest, EveryHotKeyOfTheEditWindowWorksThroughTheWindow)
{
    int count = 0;
    // A new record: the paste button shows as well.
    const QStringList failures = runEveryHotKey([this] { return openEdit(QString(), 1); }, &count);
    EXPECT_GE(count, 6);  // save, cancel, paste and the field inputs
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // A changed name saved with Enter; Esc leaves without saving.
    TfrmBaseDataEdit *edit = openEdit(goods, 2);
    ASSERT_TRUE(edit);
    auto *name = qobject_cast<TTextFieldControl *>(edit->controlOfField(QStringLiteral("GoodsName")));
    ASSERT_TRUE(name);
    name->edit()->setFocus();
    name->edit()->selectAll();
    typeThroughWindow(edit, QStringLiteral("Shirt"));
    keyThroughWindow(edit, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !edit->isVisible(); })) << shownMessages.join(u'\n').toStdString();
    DataSet stored = serverRows("frmGoods", QStringLiteral(" and a.GoodsNo=") + goods);
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.text(0, stored.fieldIndex(u"GoodsName")), QStringLiteral("Shirt"));
    delete edit;

    edit = openEdit(goods, 2);
    ASSERT_TRUE(edit);
    name = qobject_cast<TTextFieldControl *>(edit->controlOfField(QStringLiteral("GoodsName")));
    name->edit()->setFocus();
    typeThroughWindow(edit, QStringLiteral("X"));
    keyThroughWindow(edit, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !edit->isVisible(); }));
    stored = serverRows("frmGoods", QStringLiteral(" and a.GoodsNo=") + goods);
    EXPECT_EQ(stored.text(0, stored.fieldIndex(u"GoodsName")), QStringLiteral("Shirt"));
}

TEST_F(KeyboardTest, TheEditWindowButtonsShowTheirWholeCaptionsInEnglish)
{
    // Captions longer than the Chinese ones, as in English.
    setTranslateTextHook([](const QString &text) {
        if (text == QStringLiteral("取消"))
            return QStringLiteral("Cancel");
        if (text == QStringLiteral("粘贴"))
            return QStringLiteral("Paste here");
        return text;
    });
    TfrmBaseDataEdit *edit = openEdit(QString(), 1);
    setTranslateTextHook({});
    ASSERT_TRUE(edit);
    for (const char *name : {"btnSave", "btnCancel", "btnPaste"}) {
        auto *button = edit->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name << ": " << button->text().toStdString();
    }
    auto *cancel = edit->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    EXPECT_TRUE(cancel->text().startsWith(QStringLiteral("Cancel"))) << cancel->text().toStdString();
    delete edit;
}

TEST_F(KeyboardTest, EveryHotKeyOfTheSelectionPopUpWorksThroughTheWindow)
{
    // Each key on a freshly shown pop-up of the goods types, with the focus in the grid.
    QStringList failures;
    int count = -1;
    for (int i = 0; count < 0 || i < count; ++i) {
        bool shown = false;
        whenModalShows([&](QWidget *popup) {
            shown = true;
            ModalRecorder modals;  // windows the keys open over the pop-up
            modals.keep << popup;
            const QList<HotKeyTarget> targets = hotKeyTargets(popup);
            count = int(targets.size());
            if (i >= count) {
                popup->close();
                return;
            }
            if (QWidget *grid = popup->findChild<QWidget *>(QStringLiteral("dbgDetail")))
                grid->setFocus();
            const QString failure = checkTarget(popup, targets[i], modals);
            if (!failure.isEmpty())
                failures << failure;
            if (popup->isVisible())
                popup->close();
        });
        QString key;
        SelectBaseData(QStringLiteral("frmGoodsType"), key);
        ASSERT_TRUE(shown);
    }
    EXPECT_GE(count, 4);  // choose, close, add, filter
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Typing filters the pop-up, the arrows move, Enter chooses and Esc closes, all without touching
// the grid; the pop-up opens on the field's current value, not on the last choice.
TEST_F(KeyboardTest, ThePopUpIsFinishedByKeyboardAndOpensOnTheCurrentValue)
{
    const QString third = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("03")},
                                                     {QStringLiteral("GoodsTypeName"), QStringLiteral("童装")}});
    ASSERT_TRUE(cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmGoodsType")->ModuleNo));

    // "0" keeps all three; Down moves from the first to the second; Enter chooses it.
    whenModalShows([](QWidget *popup) {
        typeThroughWindow(popup, QStringLiteral("0"));
        keyThroughWindow(popup, Qt::Key_Down);
        keyThroughWindow(popup, Qt::Key_Return);
        closeWhenLeftOpen(popup);
    });
    QString key;
    ASSERT_TRUE(SelectBaseData(QStringLiteral("frmGoodsType"), key));
    EXPECT_EQ(key, womenswear);

    // Esc closes without a choice.
    whenModalShows([](QWidget *popup) {
        keyThroughWindow(popup, Qt::Key_Escape);
        closeWhenLeftOpen(popup);
    });
    key.clear();
    EXPECT_FALSE(SelectBaseData(QStringLiteral("frmGoodsType"), key));

    // The goods are of women's wear; the last choice was women's wear too. Choose children's wear,
    // then open the pop-up from the goods' field: it stands on women's wear, so Enter keeps it.
    whenModalShows([](QWidget *popup) {
        typeThroughWindow(popup, QStringLiteral("03"));
        keyThroughWindow(popup, Qt::Key_Return);
        closeWhenLeftOpen(popup);
    });
    ASSERT_TRUE(SelectBaseData(QStringLiteral("frmGoodsType"), key));
    ASSERT_EQ(key, third);

    TfrmBaseDataEdit *edit = openEdit(goods, 2);
    ASSERT_TRUE(edit);
    TFieldControl *type = edit->controlOfField(QStringLiteral("GoodsTypeName"));
    ASSERT_TRUE(type);
    auto *input = qobject_cast<TButtonEdit *>(type->input());
    ASSERT_TRUE(input);
    const HotKey hotKey = hotKeyOfCaption(input->placeholderText());
    ASSERT_TRUE(hotKey.key) << input->placeholderText().toStdString();
    QString current;
    whenModalShows([&current](QWidget *popup) {
        auto *selector = qobject_cast<TfrmSelectBaseData *>(popup);
        if (selector && selector->currentSourceRow() >= 0)
            current = selector->source().keyTextOf(selector->currentSourceRow());
        keyThroughWindow(popup, Qt::Key_Return);
        closeWhenLeftOpen(popup);
    });
    keyThroughWindow(edit, hotKey.key, hotKey.modifiers);
    ASSERT_TRUE(waitFor([&] { return !current.isEmpty(); }));
    EXPECT_EQ(current, womenswear);
    EXPECT_EQ(edit->fieldText(QStringLiteral("GoodsTypeNo")), womenswear);
    EXPECT_EQ(edit->fieldText(QStringLiteral("GoodsTypeName")), QStringLiteral("女装"));
}
