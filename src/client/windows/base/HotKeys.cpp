/*
 * Turns key presses into the "(key)" texts that captions end with, matches those texts against
 * captions, and hands out the next hot key label for each new button or input. HotKeyText builds
 * the text and EndsWithHotKey compares it with a caption. The Next*Label functions advance a
 * counter that the caller owns, so each window numbering its controls gets its own series.
 */
#include "client/windows/base/HotKeys.h"

#include <QKeyEvent>

namespace tessaro {

namespace {

// Return and Enter both give "Enter". The digit and letter ranges rely on Qt's key codes being
// consecutive. A key outside every case gives an empty name.
QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'A' + (key - Qt::Key_A)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    return QString();
}

// Example of the counter running on: 1 to 9 give "1" to "9" and 10 gives "0". The next call
// reaches 11, skips it and gives 12, which is "F2". Shift+F1 is also skipped in the function-key
// series.
QString modifierLabel(const char *modifier, int &counter)
{
    ++counter;
    if (counter == 11)  // Ctrl+F1 / Alt+F1 are never handed out
        ++counter;
    QString key;
    if (counter <= 9)
        key = QString::number(counter);
    else if (counter == 10)
        key = QStringLiteral("0");
    else
        key = QStringLiteral("F") + QString::number(counter - 10);
    return QStringLiteral("(") + QLatin1String(modifier) + u'+' + key + u')';
}

}

QString HotKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    // The modifiers always come in the order Ctrl, Shift, Alt, whatever order they were pressed
    // in. A nameless key with no modifiers gives an empty text.
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    const QString name = keyName(key);
    if (!name.isEmpty())
        parts << name;
    return parts.join(u'+');
}

QString HotKeyText(const QKeyEvent &event)
{
    return HotKeyText(event.key(), event.modifiers());
}

bool EndsWithHotKey(QStringView text, QStringView hotKey)
{
    if (hotKey.isEmpty())
        return false;
    // Spaces, tabs and the ideographic space U+3000 are dropped, so "Save ( F1 )" compacts to
    // "Save(F1)" and matches "(F1)".
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != QChar(0x3000))
            compact.append(c);
    }
    return compact.endsWith(hotKey, Qt::CaseSensitive);
}

// Counters 1 to 12 give "(F1)" to "(F12)". From 13 on, counter − 11 follows "Shift+F", so 13 gives
// "(Shift+F2)".
QString NextFunctionKeyLabel(int &counter)
{
    ++counter;
    if (counter <= 12)
        return QStringLiteral("(F") + QString::number(counter) + u')';
    return QStringLiteral("(Shift+F") + QString::number(counter - 11) + u')';
}

QString NextCtrlKeyLabel(int &counter)
{
    return modifierLabel("Ctrl", counter);
}

QString NextAltKeyLabel(int &counter)
{
    return modifierLabel("Alt", counter);
}

// Only the counter of the chosen series advances; the other is left unchanged.
QString NextFieldKeyLabel(int tableNo, int &ctrlCounter, int &altCounter)
{
    return tableNo == 1 ? NextCtrlKeyLabel(ctrlCounter) : NextAltKeyLabel(altCounter);
}

}
