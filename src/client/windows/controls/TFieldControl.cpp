/*
 * Implements the shared base of generated field controls and its edit and search variants. build()
 * stores the window and name prefix, then hands over to the subclass's buildInputs. Subclasses
 * pass each widget they create through the register functions, which name it, set its help and
 * hint texts, tag it with a back pointer to its control and add it to the window's components.
 * Edit controls look up their column through the data source by field name. They read cells as
 * input text, write text through WriteCellText, and then tell the source so that other inputs
 * refresh. Search controls fall back to the field's own operator when none was chosen.
 */
#include "client/windows/controls/TFieldControl.h"

#include "client/windows/base/HideEmptyInputs.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/controls/FieldControlNames.h"
#include "core/data/CellText.h"
#include "client/windows/controls/TDataSource.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

namespace {

// Property name under which mark() and setCaptionLabel() store the owning control; of() reads it
// back.
const char *const FieldControlProperty = "tessaroFieldControl";

}

// ---------------------------------------------------------------- TFieldControl

TFieldControl::TFieldControl(const TModuleFieldClass &field, FieldControlMode mode, QWidget *panel)
    : QObject(panel)
    , m_field(&field)
    , m_mode(mode)
{
}

TFieldControl::~TFieldControl() = default;

QWidget *TFieldControl::panel() const
{
    // The constructor makes the panel the QObject parent, so the panel is recovered by a cast;
    // this is null when the parent is not a QWidget.
    return qobject_cast<QWidget *>(parent());
}

QList<QWidget *> TFieldControl::widgets() const
{
    QList<QWidget *> out;
    // Destroyed widgets leave null QPointers behind; they are skipped, so only live widgets are
    // returned.
    for (const QPointer<QWidget> &w : m_widgets) {
        if (w)
            out.append(w);
    }
    return out;
}

QString TFieldControl::datasetFieldName() const
{
    return DatasetFieldName(m_field->FieldName);
}

void TFieldControl::build(FieldBuildContext &ctx)
{
    // These are stored before buildInputs, so the subclass can use form() and prefix() while it
    // builds.
    m_form = ctx.form;
    m_prefix = ctx.prefix;
    buildInputs(ctx);
}

void TFieldControl::setCaptionLabel(QLabel *caption)
{
    m_caption = caption;
    // The caption is tagged but not added to the form's components, unlike the widgets that go
    // through mark().
    caption->setProperty(FieldControlProperty, QVariant::fromValue<QObject *>(this));
    // The caption is prepended, so it stays first in widgets() even though it may be set after the
    // inputs were registered.
    m_widgets.prepend(caption);
}

TFieldControl *TFieldControl::of(const QObject *widget)
{
    if (!widget)
        return nullptr;
    // A widget without the property yields a null QObject, and qobject_cast of null gives null, so
    // foreign widgets map to no control.
    return qobject_cast<TFieldControl *>(widget->property(FieldControlProperty).value<QObject *>());
}

void TFieldControl::mark(QWidget *widget, const FieldBuildContext &ctx)
{
    widget->setProperty(FieldControlProperty, QVariant::fromValue<QObject *>(this));
    m_widgets.append(widget);
    // Without a form the widget is only tagged and listed.
    if (ctx.form)
        ctx.form->addComponent(widget);
}

void TFieldControl::registerInput(QWidget *input, const FieldBuildContext &ctx)
{
    m_input = input;
    input->setObjectName(FieldInputName(*m_field, ctx.prefix));
    input->setProperty("HelpKeyword", datasetFieldName());
    input->setToolTip(ctx.hint);
    // Only line edits and combo boxes get the grey hint text; other inputs get just the tool tip.
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->setPlaceholderText(ctx.textHint);
    else if (auto *combo = qobject_cast<QComboBox *>(input))
        combo->setPlaceholderText(ctx.textHint);
    // Only search-mode inputs carry BoundFieldProperty.
    if (m_mode == FieldControlMode::Search)
        input->setProperty(BoundFieldProperty, true);
    mark(input, ctx);
}

void TFieldControl::registerSecondInput(QWidget *input, const FieldBuildContext &ctx)
{
    m_second = input;
    input->setObjectName(FieldSecondInputName(*m_field, ctx.prefix));
    input->setProperty("HelpKeyword", datasetFieldName());
    input->setToolTip(ctx.hint);
    mark(input, ctx);
}

void TFieldControl::registerRangeLabel(QLabel *label, const FieldBuildContext &ctx)
{
    m_rangeLabel = label;
    // Unlike the inputs, the range label's name takes no window prefix.
    label->setObjectName(FieldRangeLabelName(*m_field));
    mark(label, ctx);
}

void TFieldControl::registerExtra(QWidget *widget, const FieldBuildContext &ctx)
{
    mark(widget, ctx);
}

const TModuleFieldClass *FindFieldOfControl(const QObject *widget)
{
    const TFieldControl *c = TFieldControl::of(widget);
    return c ? &c->field() : nullptr;
}

// ---------------------------------------------------------------- TEditFieldControl

TEditFieldControl::TEditFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TFieldControl(field, FieldControlMode::Edit, panel)
{
}

int TEditFieldControl::column() const
{
    // The column is looked up by name on each call rather than kept, so it follows a dataset
    // swapped in with setDataSet(); it is -1 without a source.
    return m_source ? m_source->column(field().FieldName) : -1;
}

bool TEditFieldControl::isReadOnly() const
{
    // Without a data source the input counts as read-only, so it never writes.
    return field().ReadOnlyFlag || !m_source || m_source->isReadOnly();
}

// This default serves inputs that write at once: nothing is pending, so it always succeeds.
bool TEditFieldControl::commit(QString *)
{
    return true;
}

void TEditFieldControl::applyReadOnly(bool)
{
}

void TEditFieldControl::buildInputs(FieldBuildContext &ctx)
{
    // The source is set before buildEditInputs so the subclass's widgets can already read from it.
    m_source = ctx.source;
    buildEditInputs(ctx);
    if (m_source) {
        m_source->addControl(this);
        connect(m_source, &TDataSource::rowChanged, this, [this] { display(); });
        // The state is recomputed through isReadOnly() instead of taking the signal's value, so a
        // field's ReadOnlyFlag keeps the input read-only even when the source becomes editable.
        connect(m_source, &TDataSource::readOnlyChanged, this, [this] { applyReadOnly(isReadOnly()); });
    }
    // Applied once now, so a new input shows the current state without waiting for a signal.
    applyReadOnly(isReadOnly());
    display();
}

bool TEditFieldControl::writeText(const QString &text, QString *shown, QString *error)
{
    const int c = column();
    // The write is refused with "no record" when there is no source, no current row, or the
    // dataset lacks the field (column -1).
    if (!m_source || !m_source->hasRow() || c < 0) {
        if (error)
            *error = QStringLiteral("no record");
        return false;
    }
    // WriteCellText fills `shown` and `error`; when it refuses, the source is not told, so other
    // inputs keep their text.
    if (!WriteCellText(*m_source->dataSet(), m_source->row(), c, text, shown, error))
        return false;
    written(c);
    return true;
}

QString TEditFieldControl::cellText() const
{
    const int c = column();
    // The text is empty in the same cases that writeText refuses.
    if (!m_source || !m_source->hasRow() || c < 0)
        return QString();
    return CellInputText(*m_source->dataSet(), m_source->row(), c);
}

void TEditFieldControl::written(int c)
{
    if (m_source)
        m_source->notifyValueWritten(c, this);
}

// ---------------------------------------------------------------- TSearchFieldControl

TSearchFieldControl::TSearchFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TFieldControl(field, FieldControlMode::Search, panel)
{
}

QString TSearchFieldControl::operatorInForce() const
{
    // For example, setChosenOperator("") goes back to the field's OperatorTypeCode.
    return m_chosenOperator.isEmpty() ? field().OperatorTypeCode : m_chosenOperator;
}

sql::SearchControl TSearchFieldControl::baseSearchControl(sql::SearchControl::Kind kind, const QWidget *input) const
{
    sql::SearchControl c;
    c.kind = kind;
    c.helpKeyword = datasetFieldName();
    // isHidden() looks only at the widget's own hidden flag, so an input on a panel not yet shown
    // still counts as visible; a null input is not visible.
    c.visible = input && !input->isHidden();
    // With no caption label, the caption stays empty.
    if (captionLabel())
        c.caption = captionLabel()->text();
    return c;
}

}
