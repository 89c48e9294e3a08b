/*
 * A date search input: one TDateEditBox, or two with a "~" label between them when the operator is
 * Between. The second edit has a quick-range button that opens TfrmQuickSelectDate for both edits.
 * searchControls yields one DateEdit entry per edit. isEmpty is true only when neither edit holds
 * a date value.
 */
#include "client/windows/controls/search/TDateSearchControl.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/dates/TfrmQuickSelectDate.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/Vocabulary.h"

#include <QAction>
#include <QLabel>

namespace tessaro {

TDateSearchControl::TDateSearchControl(const TModuleFieldClass &field, QWidget *panel)
    : TSearchFieldControl(field, panel)
{
}

TDateEditBox *TDateSearchControl::dateEdit() const
{
    return qobject_cast<TDateEditBox *>(input());
}

TDateEditBox *TDateSearchControl::secondDateEdit() const
{
    return qobject_cast<TDateEditBox *>(secondInput());
}

void TDateSearchControl::buildInputs(FieldBuildContext &ctx)
{
    // A "datetime" type in any letter case gives edits with a time part.
    const bool withTime = field().FieldDataTypeCode.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0;
    const int W = ctx.inputWidth;
    auto *first = new TDateEditBox(withTime, ctx.panel);
    first->setGeometry(ctx.left, ctx.top, W, FieldLayout::RowHeight);
    const bool range = field().OperatorTypeCode == OperatorTypeCode::Between;
    FieldBuildContext firstCtx = ctx;
    // In a range, ">=" replaces the first edit's hint, but only when there is a hint at all.
    if (range && !ctx.textHint.isEmpty())
        firstCtx.textHint = QStringLiteral(">=");
    registerInput(first, firstCtx);
    if (!range)
        return;
    // ctx is a reference, so the increases of 136 and 132 stay in the caller's context after
    // return.
    ctx.left += 136;
    auto *tilde = new QLabel(QStringLiteral("~"), ctx.panel);
    tilde->setAlignment(Qt::AlignCenter);
    tilde->setGeometry(ctx.left, ctx.top, 120, FieldLayout::RowHeight);
    registerRangeLabel(tilde, ctx);
    // The second edit starts 4 pixels past the label. For example, ctx.left 100 becomes 236, the
    // label spans 236 to 355, and the second edit starts at 360.
    const int secondLeft = tilde->geometry().right() + 1 + 4;
    ctx.left += 132;
    auto *second = new TDateEditBox(withTime, ctx.panel);
    second->setGeometry(secondLeft, ctx.top, W + 8, FieldLayout::RowHeight);
    second->setPlaceholderText(QStringLiteral("<="));
    QAction *quick = second->addExtraButton(TfrmBaseImage::instance().icon(156), TranslateText("时间段"));
    connect(quick, &QAction::triggered, this, &TDateSearchControl::openQuickRangeChooser);
    registerSecondInput(second, ctx);
}

void TDateSearchControl::openQuickRangeChooser()
{
    // Does nothing unless both edits exist, that is, only for a range field.
    if (dateEdit() && secondDateEdit())
        TfrmQuickSelectDate::instance().openFor(dateEdit(), secondDateEdit(), secondDateEdit());
}

QList<sql::SearchControl> TDateSearchControl::searchControls() const
{
    QList<sql::SearchControl> out;
    sql::SearchControl first = baseSearchControl(sql::SearchControl::Kind::DateEdit, input());
    first.text = dateEdit() ? dateEdit()->text() : QString();
    out << first;
    // The second entry is added only for a range, so a single edit gives one entry.
    if (TDateEditBox *second = secondDateEdit()) {
        sql::SearchControl s = baseSearchControl(sql::SearchControl::Kind::DateEdit, input());
        s.text = second->text();
        out << s;
    }
    return out;
}

bool TDateSearchControl::isEmpty() const
{
    // For a single edit, the missing second edit counts as empty, so only the first edit decides.
    return (!dateEdit() || !dateEdit()->dateValue()) && (!secondDateEdit() || !secondDateEdit()->dateValue());
}

void TDateSearchControl::clear()
{
    if (dateEdit())
        dateEdit()->clear();
    if (secondDateEdit())
        secondDateEdit()->clear();
}

}
