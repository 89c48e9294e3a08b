/*
 * Narrows the inherited text edit to an optional leading minus and digits, whatever the column's
 * kind.
 */
#include "client/windows/controls/edit/TIntTextFieldControl.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tessaro {

TIntTextFieldControl::TIntTextFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TTextFieldControl(field, panel)
{
}

void TIntTextFieldControl::installValidator()
{
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), m_edit));
}

}
