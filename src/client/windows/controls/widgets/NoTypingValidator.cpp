#include "client/windows/controls/widgets/NoTypingValidator.h"

#include <QLineEdit>

namespace tessaro {

QValidator::State NoTypingValidator::validate(QString &input, int &) const
{
    // The shown text itself is acceptable (Enter and leaving the edit check it); anything else
    // would be a typed change.
    if (const auto *edit = qobject_cast<const QLineEdit *>(parent()); edit && edit->text() == input)
        return Acceptable;
    return Invalid;
}

}
