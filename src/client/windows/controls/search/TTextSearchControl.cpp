/*
 * Search-mode input for text, integer and password fields, built from QLineEdits that makeEdit
 * configures for the control's kind. buildInputs lays out either one edit, or for "Between" a
 * first edit, a "~" label and a second edit registered as the second input. searchControls yields
 * one entry per edit in that order. The event filter, installed only on single edits of
 * "nvarchar(3072)" fields, sends double-clicks to the long-text editor.
 */
#include "client/windows/controls/search/TTextSearchControl.h"

#include "client/windows/controls/search/OperatorMenu.h"
#include "client/windows/controls/widgets/LongTextEditor.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/Vocabulary.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tessaro {

TTextSearchControl::TTextSearchControl(const TModuleFieldClass &field, QWidget *panel, Kind kind)
    : TSearchFieldControl(field, panel)
    , m_kind(kind)
{
}

QLineEdit *TTextSearchControl::edit() const
{
    return qobject_cast<QLineEdit *>(input());
}

QLineEdit *TTextSearchControl::secondEdit() const
{
    return qobject_cast<QLineEdit *>(secondInput());
}

QLineEdit *TTextSearchControl::makeEdit(QWidget *panel)
{
    auto *e = new QLineEdit(panel);
    if (m_kind == Kind::Int)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    if (m_kind == Kind::Password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

void TTextSearchControl::buildInputs(FieldBuildContext &ctx)
{
    const int W = ctx.inputWidth;
    if (field().OperatorTypeCode == OperatorTypeCode::Between) {
        // Two equal halves around a 24-pixel label: W = 200 gives half = 88, the label at left +
        // 88 and the second edit at left + 112; an odd W - 24 leaves one pixel unused.
        const int half = (W - 24) / 2;
        QLineEdit *first = makeEdit(ctx.panel);
        first->setGeometry(ctx.left, ctx.top, half, FieldLayout::RowHeight);
        // A copy, so only the first input receives the ">=" hint while ctx keeps its own for the
        // label and the second input.
        FieldBuildContext firstCtx = ctx;
        firstCtx.textHint = QStringLiteral(">=");  // the range's own hints, whatever the hot-key flag
        registerInput(first, firstCtx);
        auto *tilde = new QLabel(QStringLiteral("~"), ctx.panel);
        tilde->setAlignment(Qt::AlignCenter);
        tilde->setGeometry(ctx.left + half, ctx.top, 24, FieldLayout::RowHeight);
        registerRangeLabel(tilde, ctx);
        QLineEdit *second = makeEdit(ctx.panel);
        second->setGeometry(ctx.left + half + 24, ctx.top, half, FieldLayout::RowHeight);
        second->setPlaceholderText(QStringLiteral("<="));
        registerSecondInput(second, ctx);
        // The range form gets no default value, no long-text editor and no operator menu.
        return;
    }
    QLineEdit *e = makeEdit(ctx.panel);
    e->setGeometry(ctx.left, ctx.top, W, FieldLayout::RowHeight);
    e->setText(field().DefaultValue);
    registerInput(e, ctx);
    // An exact comparison with the type code; fields of any other text length get no double-click
    // editor.
    if (field().FieldDataTypeCode == QLatin1String("nvarchar(3072)"))
        e->installEventFilter(this);
    if (m_kind == Kind::Text && field().SearchFlag && field().OperatorTypeCode == OperatorTypeCode::Contains)
        AttachOperatorMenu(this);
}

bool TTextSearchControl::eventFilter(QObject *watched, QEvent *event)
{
    // Only double-clicks on the first input are handled. A read-only or disabled edit opens the
    // editor read-only, and the text is written back only when EditLongText returns true.
    // Returning true consumes the event even on cancel, so the edit never handles the double-click
    // itself.
    if (watched == input() && event->type() == QEvent::MouseButtonDblClick) {
        QLineEdit *e = edit();
        QString text = e->text();
        if (EditLongText(e, text, e->isReadOnly() || !e->isEnabled()))
            e->setText(text);
        return true;
    }
    return TSearchFieldControl::eventFilter(watched, event);
}

QList<sql::SearchControl> TTextSearchControl::searchControls() const
{
    QList<sql::SearchControl> out;
    sql::SearchControl first = baseSearchControl(sql::SearchControl::Kind::Edit, input());
    first.text = edit() ? edit()->text() : QString();
    out << first;
    // A second edit exists only in the "Between" form, so a single-edit control yields exactly one
    // entry.
    if (QLineEdit *second = secondEdit()) {
        sql::SearchControl s = baseSearchControl(sql::SearchControl::Kind::Edit, input());
        s.text = second->text();
        out << s;
    }
    return out;
}

bool TTextSearchControl::isEmpty() const
{
    // Empty only when both edits are empty; in the range form a single filled bound makes the
    // control non-empty.
    return (!edit() || edit()->text().isEmpty()) && (!secondEdit() || secondEdit()->text().isEmpty());
}

void TTextSearchControl::clear()
{
    if (edit())
        edit()->clear();
    if (secondEdit())
        secondEdit()->clear();
}

}
