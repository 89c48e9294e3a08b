/*
 * Binds a line edit to a field and serves as the base for narrower text controls through the
 * virtual installValidator. Building picks a validator from the dataset column's kind, adds the
 * long-text double-click filter only for "nvarchar(3072)" fields, and commits when editing
 * finishes unless the control is displaying. display shows DefaultValue for a NULL cell of an
 * inserted row and marks the edit modified so the next commit writes it; commit writes a modified
 * or changed text and shows the text that writeText hands back.
 */
#include "client/windows/controls/edit/TTextFieldControl.h"

#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/widgets/LongTextEditor.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tessaro {

TTextFieldControl::TTextFieldControl(const TModuleFieldClass &field, QWidget *panel, bool password)
    : TEditFieldControl(field, panel)
    , m_password(password)
{
}

void TTextFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_edit = new QLineEdit(ctx.panel);
    m_edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    if (m_password)
        m_edit->setEchoMode(QLineEdit::Password);
    registerInput(m_edit, ctx);
    // Called after m_edit exists, since both the default and overriding validators attach to it.
    installValidator();
    // The data type code is compared case-sensitively, so only that exact spelling gets the
    // long-text editor.
    if (field().FieldDataTypeCode == QLatin1String("nvarchar(3072)"))
        m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (!m_displaying)
            commit();
    });
}

void TTextFieldControl::installValidator()
{
    const int c = column();
    // Without a bound column there is no validator; non-numeric kinds return below without one
    // too.
    if (c < 0)
        return;
    QString pattern;
    switch (dataSource()->dataSet()->kind(c)) {
    case FieldKind::Int32:
    case FieldKind::Int64: pattern = QStringLiteral("-?\\d*"); break;
    // Money takes at most four decimals: "-12.3456" and "5." pass, "1.23456" does not; Float64
    // takes any number of decimals.
    case FieldKind::Currency: pattern = QStringLiteral("-?\\d*(\\.\\d{0,4})?"); break;
    case FieldKind::Float64: pattern = QStringLiteral("-?\\d*(\\.\\d*)?"); break;
    default: return;
    }
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_edit));
}

void TTextFieldControl::display()
{
    if (!m_edit)
        return;
    m_displaying = true;
    QString text = cellText();
    m_showsDefault = false;
    const int c = column();
    // The default is shown only for an empty text whose cell is NULL in an inserted row of an
    // editable control, so a value cleared in a saved row stays empty.
    if (text.isEmpty() && !field().DefaultValue.isEmpty() && c >= 0 && dataSource()->hasRow()
        && dataSource()->dataSet()->isNull(dataSource()->row(), c)
        && dataSource()->dataSet()->rowState(dataSource()->row()) == RowState::Inserted && !isReadOnly()) {
        text = field().DefaultValue;
        m_showsDefault = true;
    }
    m_edit->setText(text);
    // The modified flag is true only while the default is shown, which marks it as pending for the
    // next commit.
    m_edit->setModified(m_showsDefault);
    m_displaying = false;
}

bool TTextFieldControl::commit(QString *error)
{
    if (!m_edit || isReadOnly())
        return true;
    // Skips the write only when the edit is both unmodified and equal to the cell, so a shown
    // default is always written.
    if (!m_edit->isModified() && m_edit->text() == cellText())
        return true;
    QString shown;
    if (!writeText(m_edit->text(), &shown, error))
        return false;
    m_displaying = true;
    m_edit->setText(shown);
    m_edit->setModified(false);
    m_displaying = false;
    // Once written, the default is an ordinary stored value, so the marker is cleared.
    m_showsDefault = false;
    return true;
}

void TTextFieldControl::applyReadOnly(bool readOnly)
{
    if (!m_edit)
        return;
    m_edit->setReadOnly(readOnly);
    ApplyReadOnlyLook(m_edit, readOnly);
}

bool TTextFieldControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::MouseButtonDblClick) {
        QString text = m_edit->text();
        // The editor is read-only when the line edit is read-only or disabled; the write also
        // requires the control itself to be editable.
        const bool readOnly = m_edit->isReadOnly() || !m_edit->isEnabled();
        // The edited text goes into the bound field (line breaks included) and is shown again.
        if (EditLongText(m_edit, text, readOnly) && !isReadOnly() && writeText(text))
            display();
        // The double-click is always consumed, so the line edit's own double-click handling never
        // runs for it.
        return true;
    }
    return TEditFieldControl::eventFilter(watched, event);
}

}
