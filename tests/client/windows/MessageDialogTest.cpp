/*
 * Checks the message dialogs: layout arithmetic, answers from keys and buttons, captions in both
 * interface languages, the countdown, a second message arriving while one is open, the pool of
 * floating messages, and the popup button list. Most tests install a callback with answerDialogs.
 * The callback receives each dialog while it is shown and ends by answering or closing it, so the
 * Ask or Show call can return. shownMessages is read back as the list of message texts shown.
 */
#include "client/windows/base/ClickLabel.h"
#include "client/windows/messages/MessageDialogLayout.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "client/windows/messages/WidgetRemoteMessages.h"

#include "WindowTestSupport.h"

#include "client/windows/base/TranslateText.h"

#include "client/app/WindowPicture.h"

#include <QDir>
#include <QPointer>

namespace tessaro::test {
namespace {

using MessageDialogTest = WindowTest;

// From the rows: a second title line adds 24 to the top panel (56 to 80) and to the outer height
// (139 to 163). Detail takes 14 per line but at least 120. Outer height is 139 plus the detail
// height, for example 139 + 280 = 419.
TEST(MessageDialogLayoutTest, SizesFollowTheLines)
{
    const struct
    {
        int titleLines;
        int detailLines;
        bool cancel;
        int width, topPanel, detail, outer;
        int okLeft, cancelLeft;
    } cases[] = {
        {1, 0, false, 512, 56, 0, 139, 176, -1},     // 24 + 60 + 55
        {2, 0, true, 512, 80, 0, 163, 96, 288},      // OK ends at the middle; Cancel 32 right of it
        {1, 3, false, 512, 56, 120, 259, 176, -1},   // short detail: at least 120
        {1, 20, false, 512, 56, 280, 419, 176, -1},  // 20 x 14
        {1, 30, true, 600, 56, 400, 539, 140, 332},  // 420 > 360: 400 and a wider dialog
    };
    // Alone, the 160-wide OK is centred, so (512 - 160) / 2 = 176. At width 600 with Cancel, OK
    // ends at 300, giving a left of 140, and Cancel starts at 300 + 32 = 332.
    for (const auto &c : cases) {
        const MessageDialogLayout l = messageDialogLayout(c.titleLines, c.detailLines, c.cancel);
        EXPECT_EQ(l.width, c.width) << c.titleLines << "/" << c.detailLines;
        EXPECT_EQ(l.topPanelHeight, c.topPanel);
        EXPECT_EQ(l.detailHeight, c.detail);
        EXPECT_EQ(l.outerHeight, c.outer);
        EXPECT_EQ(l.okRect.left(), c.okLeft);
        EXPECT_EQ(l.okRect.size(), QSize(160, 48));
        if (c.cancel) {
            EXPECT_EQ(l.cancelRect.left(), c.cancelLeft);
            EXPECT_EQ(l.cancelRect.size(), QSize(112, 48));
        } else {
            // When there is no Cancel button, the layout must leave its rect as a null QRect.
            EXPECT_TRUE(l.cancelRect.isNull());
        }
    }
    // The icon is 12 pixels higher when the title is shorter than it.
    EXPECT_EQ(messageDialogLayout(1, 0, false).iconRect.top(), 4);
    EXPECT_EQ(messageDialogLayout(2, 0, false).iconRect.top(), 16);
}

// Return confirms and Escape cancels in both questions. N answers No only in the three-way
// question. In the two-way question N is ignored, so the callback closes the dialog, which reads
// as false.
TEST_F(MessageDialogTest, AnswersByKey)
{
    const struct
    {
        int key;
        const char *text;
        int yesNoCancel;  // AskYesNoCancel's result
        bool question;    // AskQuestion's result
    } cases[] = {
        {Qt::Key_Return, "", 1, true},
        {Qt::Key_N, "n", 0, false},  // no N button in a question: closed otherwise
        {Qt::Key_Escape, "", -1, false},
    };
    for (const auto &c : cases) {
        const int key = c.key;
        const QString text = QString::fromLatin1(c.text);
        answerDialogs([key, text](TfrmMessageDialog *dialog) {
            Q_UNUSED(text);
            keyThroughWindow(dialog, key);
            if (dialog->isVisible())  // a key the dialog ignores
                dialog->close();
        });
        EXPECT_EQ(AskYesNoCancel(QStringLiteral("数据未保存。\r\n是否要保存？"), QStringLiteral("保存"), 12), c.yesNoCancel)
            << c.key;
        EXPECT_EQ(AskQuestion(QStringLiteral("删除吗？")), c.question) << c.key;
    }
    // The close box of the three-way question.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->close(); });
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("保存？")), -1);
}

TEST_F(MessageDialogTest, DialogTypesShowTheirButtonsAndIcons)
{
    QStringList captions;
    QList<bool> cancelShown;
    // Records title, OK caption and Cancel caption joined by '|', plus whether Cancel is visible.
    // It then clicks OK so each call returns and the next one runs.
    answerDialogs([&](TfrmMessageDialog *dialog) {
        captions << dialog->windowTitle() + u'|' + dialog->okButton()->text() + u'|' + dialog->cancelButton()->text();
        cancelShown << dialog->cancelButton()->isVisible();
        dialog->okButton()->click();
    });
    ShowHintMessage(QStringLiteral("已保存。"));
    ShowErrorMessage(QStringLiteral("出错了。"), QStringLiteral("第一行\r\n第二行"));
    AskYesNoCancel(QStringLiteral("保存？"), QStringLiteral("保存"));
    AskWarningQuestion(QStringLiteral("删除？"), QStringLiteral("删除"), 3);
    ShowSystemError(QStringLiteral("读取失败。"));
    // Five calls give five dialogs. A caption passed to a question replaces the OK text and gets
    // "(Enter)" appended. The three-way question labels its second button "(N)", the warning
    // question "(Esc)".
    ASSERT_EQ(captions.size(), 5);
    EXPECT_EQ(captions.at(0).section(u'|', 0, 1), "提示|确定 (Enter)");
    EXPECT_EQ(captions.at(1).section(u'|', 0, 0), "错误");
    EXPECT_EQ(captions.at(2), "询问|保存 (Enter)|否 (N)");
    EXPECT_EQ(captions.at(3), "询问|删除 (Enter)|取消 (Esc)");
    EXPECT_EQ(cancelShown, (QList<bool>{false, false, true, true, false}));
    // ShowSystemError adds a fixed sentence to the given message, after a blank line.
    EXPECT_EQ(shownMessages.at(4), "读取失败。\n\n系统出现错误。请联系系统管理员或者软件提供商。");
}

// Every button shows its whole caption in the interface language, in Chinese and in English.
TEST_F(MessageDialogTest, ButtonsShowTheirWholeCaptionInTheInterfaceLanguage)
{
    const QHash<QString, QString> english{{QStringLiteral("确定"), QStringLiteral("OK")},
                                          {QStringLiteral("取消"), QStringLiteral("Cancel")},
                                          {QStringLiteral("否"), QStringLiteral("No")},
                                          {QStringLiteral("询问"), QStringLiteral("Question")},
                                          {QStringLiteral("删除所选记录"), QStringLiteral("Delete the selected records")}};
    // The first pass runs without a translation hook. The second installs one that maps the listed
    // captions to English and passes any other text through unchanged.
    for (const bool inEnglish : {false, true}) {
        if (inEnglish)
            setTranslateTextHook([english](const QString &text) { return english.value(text, text); });
        QStringList clipped;
        QStringList cancelCaptions;
        answerDialogs([&](TfrmMessageDialog *dialog) {
            for (QPushButton *b : {dialog->okButton(), dialog->cancelButton()}) {
                if (!b->isVisible())
                    continue;
                // A visible button counts as clipped if its preferred width exceeds its actual
                // width, or if its right edge reaches the dialog's width.
                if (b->sizeHint().width() > b->width() || b->geometry().right() >= dialog->width())
                    clipped << b->text();
            }
            if (dialog->cancelButton()->isVisible())
                cancelCaptions << dialog->cancelButton()->text();
            // A picture of the English question with its own caption, for a person to look at.
            if (inEnglish && cancelCaptions.size() == 2)
                WindowPicture(dialog).save(QDir::temp().filePath(QStringLiteral("tessaro-question-dialog-en.png")), "PNG");
            // Escape dismisses every dialog here; this test does not check the answers.
            keyThroughWindow(dialog, Qt::Key_Escape);
        });
        AskQuestion(QStringLiteral("删除吗？"));
        AskQuestion(QStringLiteral("删除吗？"), QStringLiteral("删除所选记录"));
        AskYesNoCancel(QStringLiteral("保存？"));
        // The hook is cleared right after the three calls, so later code runs without the English
        // mapping.
        setTranslateTextHook({});
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u',').toStdString();
        const QString cancel = inEnglish ? QStringLiteral("Cancel (Esc)") : QStringLiteral("取消 (Esc)");
        const QString no = inEnglish ? QStringLiteral("No (N)") : QStringLiteral("否 (N)");
        // Both two-way questions show Cancel (Esc), and the three-way question shows No (N).
        EXPECT_EQ(cancelCaptions, (QStringList{cancel, cancel, no}));
    }
}

TEST_F(MessageDialogTest, CountdownConfirmsByItself)
{
    // The dialog is driven directly, without the observer. Each countdownTick rewrites OK with the
    // seconds left, first (2s) then (1s). The third tick drops the suffix and accepts the dialog.
    TfrmMessageDialog dialog;
    TfrmMessageDialog::Request request;
    request.message = QStringLiteral("已保存。");
    request.countdownSeconds = 3;
    dialog.prepare(request);
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    dialog.show();
    EXPECT_EQ(dialog.okButton()->text(), "确定 (Enter)");
    dialog.countdownTick();
    EXPECT_EQ(dialog.okButton()->text(), "确定 (2s)");
    dialog.countdownTick();
    EXPECT_EQ(dialog.okButton()->text(), "确定 (1s)");
    EXPECT_FALSE(accepted);
    dialog.countdownTick();
    EXPECT_EQ(dialog.okButton()->text(), "确定");
    EXPECT_TRUE(accepted);

    // A real timed message returns by itself.
    setMessageDialogObserver({});
    QElapsedTimer timer;
    timer.start();
    ShowTimedInfoShort(QStringLiteral("完成。"));
    EXPECT_GE(timer.elapsed(), 900);
}

TEST_F(MessageDialogTest, SecondMessageDoesNotOverwriteTheFirst)
{
    // The first dialog is still shown when a remote error opens a second one. The test checks that
    // they are separate dialogs, and that the first keeps its text and a result of "-1" until N
    // answers it with 0.
    QList<QPointer<TfrmMessageDialog>> dialogs;
    int openDuringSecond = 0;
    QString firstTextDuringSecond;
    QString firstResultAfterSecond;
    answerDialogs([&](TfrmMessageDialog *dialog) {
        dialogs.append(dialog);
        if (dialogs.size() == 1) {
            // While the question is open, a connection error arrives.
            WidgetRemoteMessages remote;
            remote.showError(QStringLiteral("无法连接到服务器。"));
            firstResultAfterSecond = dialog->ReturnResult;
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->titleMemo()->toPlainText(), "数据未保存。\n是否要保存？");
            keyThroughWindow(dialog, Qt::Key_N);
        } else {
            // Both dialogs are open at this moment, so the count is 2. Once both are answered it
            // drops back to 0.
            openDuringSecond = OpenMessageDialogCount();
            firstTextDuringSecond = dialogs.at(0)->titleMemo()->toPlainText();
            EXPECT_EQ(dialog->windowTitle(), "错误");
            dialog->okButton()->click();
        }
    });
    const int answer = AskYesNoCancel(QStringLiteral("数据未保存。\r\n是否要保存？"), QStringLiteral("保存"));
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_NE(dialogs.at(0), dialogs.at(1));
    EXPECT_EQ(openDuringSecond, 2);
    EXPECT_EQ(firstTextDuringSecond, "数据未保存。\n是否要保存？");
    EXPECT_EQ(firstResultAfterSecond, "-1");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(OpenMessageDialogCount(), 0);
    EXPECT_EQ(shownMessages, (QStringList{"数据未保存。\n是否要保存？", "无法连接到服务器。"}));
}

TEST_F(MessageDialogTest, FloatingMessagesUseThePool)
{
    // The pairs fit five seconds plus one per full ten characters: 31 characters give 5 + 3 = 8,
    // and 132 give 5 + 13 = 18.
    const struct
    {
        int characters;
        int seconds;
    } durations[] = {{0, 5}, {10, 6}, {31, 8}, {42, 9}, {132, 18}};
    for (const auto &d : durations)
        EXPECT_EQ(floatMessageSeconds(QString(d.characters, u'字')), d.seconds) << d.characters;

    // With every pooled window hidden first, exactly the two new messages are visible afterwards.
    for (TfrmFloatMessage *w : floatMessagePool())
        w->hide();
    const qsizetype before = floatMessagePool().size();
    ShowFloatMessage(QStringLiteral("该数据是无效的。"));
    ShowFloatMessage(QStringLiteral("库存不足。"));
    QList<TfrmFloatMessage *> pool = floatMessagePool();
    ASSERT_GE(pool.size(), 2);
    int showing = 0;
    for (TfrmFloatMessage *w : pool)
        showing += w->isVisible() ? 1 : 0;
    EXPECT_EQ(showing, 2);
    for (TfrmFloatMessage *w : pool)
        w->hide();
    // After hiding all again, the third message shows in the first pooled window. The pool stays
    // at its earlier size, or at two if it held fewer.
    ShowFloatMessage(QStringLiteral("第三条"));
    EXPECT_EQ(floatMessagePool().size(), std::max<qsizetype>(before, 2));
    EXPECT_TRUE(floatMessagePool().at(0)->isVisible());
    EXPECT_EQ(floatMessagePool().at(0)->text(), "第三条");

    // The narrowest width keeps the line count.
    QFont f;
    f.setPointSize(32);
    const QString text = QStringLiteral("这是一条比较长的浮动消息，用来检查宽度的缩小。");
    const int width = narrowestWidth(text, f, 700);
    EXPECT_EQ(wrappedLineCount(text, f, width), wrappedLineCount(text, f, 700));
    EXPECT_GT(wrappedLineCount(text, f, width - 1), wrappedLineCount(text, f, 700));
    for (TfrmFloatMessage *w : floatMessagePool())
        w->hide();
}

TEST(PopupButtonListTest, SpiralPlacement)
{
    // Cells fill a growing square. After the n-by-n block, column n fills from the top, then row n
    // from the left. So cell 4 is (2,0), cell 6 is (0,2), and cell 9 starts column 3.
    const QPoint expected[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 0}};
    for (int k = 0; k < int(std::size(expected)); ++k)
        EXPECT_EQ(popupSpiralCell(k), expected[k]) << k;
    EXPECT_EQ(popupSlots(2, 2), (QList<int>{0, 1}));
    EXPECT_EQ(popupSlots(2, 3), (QList<int>{0, 2}));
    EXPECT_EQ(popupSlots(3, 5), (QList<int>{0, 1, 2}));
}

TEST_F(MessageDialogTest, PopupButtonCopiesPressTheirSourceByLetter)
{
    QWidget window;
    auto *remove = new QPushButton(QStringLiteral("删除 (F3)"), &window);
    auto *print = new QPushButton(QStringLiteral("打印"), &window);
    remove->setToolTip(QStringLiteral("删除当前行"));
    QObject *sender = nullptr;
    int removed = 0;
    int printed = 0;
    QObject::connect(remove, &QPushButton::clicked, [&] {
        ++removed;
        sender = remove;
    });
    QObject::connect(print, &QPushButton::clicked, [&] { ++printed; });
    window.show();

    // The popup shows copies of both buttons, relabelled with letters A and B in place of their
    // own keys, and keeps their tooltips. Pressing A clicks the source button itself, so its slot
    // sees it as sender, and the popup closes.
    PopupButtonList(remove, {remove, print}, 84, false, false);
    TfrmPopupButtonList &popup = TfrmPopupButtonList::instance();
    ASSERT_TRUE(popup.isVisible());
    const QList<QWidget *> shown = popup.visibleControls();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(static_cast<QPushButton *>(shown.at(0))->text(), "删除 (A)");
    EXPECT_EQ(static_cast<QPushButton *>(shown.at(1))->text(), "打印 (B)");
    EXPECT_EQ(shown.at(0)->toolTip(), "删除当前行");
    pressKey(&popup, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(sender, remove);
    EXPECT_FALSE(popup.isVisible());

    // Text mode: numbered values, the name in the help keyword.
    QString clickedName;
    // In text mode each "value=name" entry becomes a label numbered by its position, with the
    // value stored in the HelpKeyword property. Clicking a label runs the callback and closes the
    // popup without clicking the source button.
    PopupButtonList(print, QStringList{QStringLiteral("12=张三"), QStringLiteral("15=李四"), QStringLiteral("0=更多(6)")},
                    84, true, [&](TClickLabel *label) { clickedName = label->property("HelpKeyword").toString(); });
    ASSERT_TRUE(popup.isTextMode());
    const QList<QWidget *> labels = popup.visibleControls();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(static_cast<QLabel *>(labels.at(1))->text(), "2 李四");
    EXPECT_EQ(labels.at(2)->geometry().topLeft(), QPoint(10, 36 + 10));  // third item: column 0, row 1
    static_cast<TClickLabel *>(labels.at(1))->click();
    EXPECT_EQ(clickedName, "15");
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(printed, 0);
}

}
}
