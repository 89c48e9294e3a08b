#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

// The long-text editor of "nvarchar(3072)" fields: a dialog with the text, read-only when asked.
// Returns true (and the edited text) when the user confirmed. Replaceable for tests.
using LongTextEditorHook = std::function<bool(QWidget *parent, QString &text, bool readOnly)>;
void setLongTextEditor(LongTextEditorHook hook);
bool EditLongText(QWidget *parent, QString &text, bool readOnly);

}
