#pragma once

#include <QValidator>

namespace tessaro {

// Refuses every typed change of an edit (typing, deleting, pasting); texts set by the program
// (QLineEdit::setText) are not validated and go through. For inputs whose value is chosen, not
// typed, that must still take the focus and their hot key.
class NoTypingValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

}
