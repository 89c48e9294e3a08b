/*
 * Checks the hot-key helpers: label series drawn from caller-held counters, display text built
 * from a key and its modifiers, and matching a hot key at the end of a caption. Each Next…Label
 * call reads and advances the int it is passed by reference, so separate ints give independent
 * series.
 */
#include "client/windows/base/HotKeys.h"

#include "WindowTestSupport.h"

namespace tessaro::test {
namespace {

TEST(HotKeys, LabelSeries)
{
    // After F1 to F12 the series continues with Shift and skips Shift+F1, so index 12 is Shift+F2.
    int f = 0;
    QStringList functionLabels;
    for (int i = 0; i < 14; ++i)
        functionLabels << NextFunctionKeyLabel(f);
    EXPECT_EQ(functionLabels.at(0), "(F1)");
    EXPECT_EQ(functionLabels.at(11), "(F12)");
    EXPECT_EQ(functionLabels.at(12), "(Shift+F2)");  // Shift+F1 is never handed out
    EXPECT_EQ(functionLabels.at(13), "(Shift+F3)");

    // Ctrl labels use the digit row 1 to 9 and then 0, ten in all, before moving on to Ctrl+F
    // keys.
    int ctrl = 0;
    QStringList ctrlLabels;
    for (int i = 0; i < 12; ++i)
        ctrlLabels << NextCtrlKeyLabel(ctrl);
    EXPECT_EQ(ctrlLabels.at(0), "(Ctrl+1)");
    EXPECT_EQ(ctrlLabels.at(8), "(Ctrl+9)");
    EXPECT_EQ(ctrlLabels.at(9), "(Ctrl+0)");
    EXPECT_EQ(ctrlLabels.at(10), "(Ctrl+F2)");  // Ctrl+F1 is never handed out
    EXPECT_EQ(ctrlLabels.at(11), "(Ctrl+F3)");

    // Ten calls use up Alt+1 to Alt+0, so the eleventh gives Alt+F2.
    int alt = 0;
    for (int i = 0; i < 10; ++i)
        NextAltKeyLabel(alt);
    EXPECT_EQ(NextAltKeyLabel(alt), "(Alt+F2)");

    // Kind 1 draws from the Ctrl counter and kind 2 from the Alt counter, so Ctrl+2 follows Ctrl+1
    // even with an Alt call between them.
    int c = 0;
    int a = 0;
    EXPECT_EQ(NextFieldKeyLabel(1, c, a), "(Ctrl+1)");
    EXPECT_EQ(NextFieldKeyLabel(2, c, a), "(Alt+1)");
    EXPECT_EQ(NextFieldKeyLabel(1, c, a), "(Ctrl+2)");
}

TEST(HotKeys, KeyTexts)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, "F3"},
        {Qt::Key_F2, Qt::ShiftModifier, "Shift+F2"},
        {Qt::Key_1, Qt::ControlModifier, "Ctrl+1"},
        {Qt::Key_0, Qt::AltModifier, "Alt+0"},
        {Qt::Key_5, Qt::KeypadModifier, "5"},
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
        {Qt::Key_Space, Qt::NoModifier, "Space"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_Left, Qt::NoModifier, "←"},
        {Qt::Key_Down, Qt::NoModifier, "↓"},
        {Qt::Key_Delete, Qt::NoModifier, "Del"},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "Ctrl+Shift+Alt+A"},
        {Qt::Key_Comma, Qt::NoModifier, ""},
        {Qt::Key_Control, Qt::ControlModifier, "Ctrl"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotKeyText(c.key, c.modifiers), QString::fromUtf8(c.text)) << c.text;
}

TEST(HotKeys, EndsWithHotKeyIgnoresBlanksNotCase)
{
    // Blanks are skipped, including the ideographic space U+3000. Case still counts, and the key
    // must end the caption.
    EXPECT_TRUE(EndsWithHotKey(u"保存 ( F3 )", u"(F3)"));
    EXPECT_TRUE(EndsWithHotKey(u"数量\u3000(Alt+1)", u"(Alt+1)"));
    EXPECT_FALSE(EndsWithHotKey(u"(F3) 保存", u"(F3)"));
    EXPECT_FALSE(EndsWithHotKey(u"保存 (f3)", u"(F3)"));
    EXPECT_FALSE(EndsWithHotKey(u"保存 (F13)", u"(F3)"));
    EXPECT_FALSE(EndsWithHotKey(u"保存", u""));
}

}
}
