/*
 * Generates field controls on a panel and keeps track of them. TFieldPanel is a QObject child of
 * the panel that stores the running FieldCursor, the hot-key counters, and guarded pointers to
 * every control and widget in creation order. CreateFieldControls picks the module table's fields,
 * CreateFieldControl places each caption and its input one after the other, and
 * CreateSearchControls adds the search button after the last input. BuildSearchCondition,
 * RearrangeSearchPanel and FindControlOfField find that state again through TFieldPanel::find, so
 * they only see panels built here.
 */
#include "client/windows/controls/FieldControls.h"

#include <QFontMetrics>

#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlFactory.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/FieldControlNames.h"
#include "core/data/CellText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/edit/TPopUpBoxFieldControl.h"
#include "client/windows/controls/search/TPopUpSearchControl.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ModuleQuerySearch.h"
#include "core/util/BgrColor.h"
#include "client/app/LoginState.h"

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace tessaro {

// ---------------------------------------------------------------- TFieldPanel

TFieldPanel::TFieldPanel(QWidget *panel)
    : QObject(panel)
{
    // The fixed object name makes the state object recognisable among the panel's children; find
    // itself matches by type.
    setObjectName(QStringLiteral("tessaroFieldPanel"));
}

TFieldPanel *TFieldPanel::of(QWidget *panel)
{
    if (!panel)
        return nullptr;
    // There is at most one state object per panel. A second generation pass reuses it and
    // continues from the stored cursor instead of starting again at 0,0.
    if (TFieldPanel *p = find(panel))
        return p;
    return new TFieldPanel(panel);
}

TFieldPanel *TFieldPanel::find(const QWidget *panel)
{
    // Only direct children are searched, so a nested panel's state is never taken for its
    // parent's.
    return panel ? panel->findChild<TFieldPanel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget *TFieldPanel::panel() const
{
    return qobject_cast<QWidget *>(parent());
}

QList<TFieldControl *> TFieldPanel::controls() const
{
    QList<TFieldControl *> out;
    // A QPointer becomes null once its control is deleted. Such entries are skipped here but stay
    // in the list.
    for (const QPointer<TFieldControl> &c : m_controls) {
        if (c)
            out.append(c);
    }
    return out;
}

QList<TSearchFieldControl *> TFieldPanel::searchControls() const
{
    QList<TSearchFieldControl *> out;
    for (TFieldControl *c : controls()) {
        if (auto *s = qobject_cast<TSearchFieldControl *>(c))
            out.append(s);
    }
    return out;
}

QList<TEditFieldControl *> TFieldPanel::editControls() const
{
    QList<TEditFieldControl *> out;
    for (TFieldControl *c : controls()) {
        if (auto *e = qobject_cast<TEditFieldControl *>(c))
            out.append(e);
    }
    return out;
}

TFieldControl *TFieldPanel::controlOfField(const QString &fieldName) const
{
    for (TFieldControl *c : controls()) {
        // Matches either the configured field name or its dataset form without the alias, ignoring
        // case, and the first control in creation order wins. For example, "OrderDate" finds a
        // field configured as "o.OrderDate".
        if (c->field().FieldName.compare(fieldName, Qt::CaseInsensitive) == 0
            || c->datasetFieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

QList<QWidget *> TFieldPanel::widgetsInCreationOrder() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_widgets) {
        if (w)
            out.append(w);
    }
    return out;
}

void TFieldPanel::addControl(TFieldControl *control)
{
    m_controls.append(control);
}

void TFieldPanel::addWidget(QWidget *widget)
{
    m_widgets.append(widget);
}

void TFieldPanel::setSearchButton(QPushButton *button)
{
    m_searchButton = button;
    // The button joins the widget list so that RearrangeSearchPanel moves it along with the
    // inputs.
    addWidget(button);
}

// ---------------------------------------------------------------- captions

namespace {

// Link captions show their light background only while the mouse is over them.
class LinkCaptionHover : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            if (event->type() == QEvent::Enter)
                label->setAutoFillBackground(true);
            else if (event->type() == QEvent::Leave)
                label->setAutoFillBackground(false);
        }
        // Returning false lets the label still handle Enter and Leave itself; any watched object
        // that is not a label is ignored.
        return false;
    }
};

QColor captionColour(const TModuleFieldClass &field, FieldControlMode mode, const QPalette &palette)
{
    // Read-only takes precedence over required, so a field with both flags is grey. Search mode
    // always uses the normal text colour.
    if (mode == FieldControlMode::Edit) {
        if (field.ReadOnlyFlag)
            return QColor(Qt::gray);
        if (field.RequiredFlag)
            return QColor(Qt::red);
    }
    return palette.color(QPalette::WindowText);
}

TClickLabel *makeCaption(QWidget *panel, const TModuleFieldClass &field, FieldControlMode mode, const QString &prefix,
                         const FieldCursor &at)
{
    auto *label = new TClickLabel(TranslateText(field.FieldCaption), panel);
    label->setObjectName(FieldCaptionName(field, prefix));
    label->setGeometry(at.left, at.top, FieldLayout::CaptionWidth, FieldLayout::RowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(8);
    font.setBold(field.BoldFlag);
    // A word longer than the caption is wide (a translated caption such as
    // "name(TraditionalChinese)") takes a smaller font instead of losing letters.
    QString longest;
    // Only the longest space-separated word is measured, because word wrap can break between words
    // but never inside one.
    for (const QString &word : label->text().split(u' ', Qt::SkipEmptyParts))
        if (word.size() > longest.size())
            longest = word;
    // The font shrinks one point at a time and stops at 6 points even if the word still does not
    // fit.
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(longest) > FieldLayout::CaptionWidth - 2)
        font.setPointSize(font.pointSize() - 1);
    label->setFont(font);
    label->setToolTip(label->text());
    // The help keyword is the configured field name, alias included.
    label->setProperty("HelpKeyword", field.FieldName);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, captionColour(field, mode, p));
    label->setPalette(p);
    return label;
}

void makeLink(TClickLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    const QColor text = label->palette().color(QPalette::WindowText);
    // The hover background is a lightened version of the caption's text colour; LinkCaptionHover
    // fills it only while the mouse is over the label.
    const BgrColor light = BgrColor(text.red(), text.green(), text.blue()).lightened(4);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(light.toRgb()));
    label->setPalette(p);
    label->setAutoFillBackground(false);
    label->setCursor(Qt::PointingHandCursor);
    // The filter is parented to the label, so it is deleted together with it.
    label->installEventFilter(new LinkCaptionHover(label));
    label->setProperty("tessaroLinkCaption", true);
}

// The key currently in a reference field's input: the chosen record's key of a search input, the
// bound key field of an edit input.
QString referenceKeyOf(const TFieldControl *control)
{
    if (auto *popUp = qobject_cast<const TPopUpSearchControl *>(control))
        return popUp->tag();
    auto *edit = qobject_cast<const TEditFieldControl *>(control);
    if (!edit || !edit->dataSource() || !edit->dataSource()->hasRow())
        return QString();
    const TDataSource *source = edit->dataSource();
    const QString keyName = control->field().KeyFieldName;
    QStringList parts;
    // KeyFieldName may list several comma-separated columns, and the result joins their input
    // texts with commas. If any one column is missing from the source, the result is empty.
    for (const QString &k : keyName.split(u',', Qt::SkipEmptyParts)) {
        const int c = source->column(k.trimmed());
        if (c < 0)
            return QString();
        parts << CellInputText(*source->dataSet(), source->row(), c);
    }
    return parts.join(u',');
}

void wireCaption(TClickLabel *caption, TFieldControl *control)
{
    const TModuleFieldClass &field = control->field();
    auto *popUp = qobject_cast<TPopUpBoxFieldControl *>(control);
    // The parent-document link takes precedence over the general reference link. Its click asks
    // the pop-up handler to open the parent order, which does nothing when no handler is
    // installed.
    if (popUp && popUp->action() == PopUpAction::SelectParentOrder) {
        makeLink(caption);
        QObject::connect(caption, &TClickLabel::clicked, control, [control, popUp] {
            PopUpRequest request;
            request.action = PopUpAction::OpenParentOrder;
            request.form = control->form();
            request.control = control;
            request.field = &control->field();
            request.source = popUp->dataSource();
            RunPopUp(request);
        });
    } else if (field.RefModuleNo > 0) {
        makeLink(caption);
        QObject::connect(caption, &TClickLabel::clicked, control, [control] {
            TfrmBase *opened = nullptr;
            // The key is read at click time, so the window opens on whatever record the input
            // currently shows.
            OpenModuleForm(control->field().RefModuleNo, referenceKeyOf(control), opened);
        });
    }
    // Only edit captions get the menu. The editor is looked up at each right-click, so with no
    // editor installed a right-click does nothing.
    if (control->mode() == FieldControlMode::Edit) {
        caption->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(caption, &QWidget::customContextMenuRequested, control, [caption, control](const QPoint &pos) {
            const UserCaptionEditor &editor = userCaptionEditor();
            if (!editor)
                return;
            QMenu menu(caption);
            QAction *change = menu.addAction(TfrmBaseImage::instance().icon(4), TranslateText("修改"));
            if (menu.exec(caption->mapToGlobal(pos)) == change)
                editor(caption, control->field(), caption->text());
        });
    }
}

QStringList filterNames(const QString &filter)
{
    QStringList out;
    // For example, "Qty, Price" gives ["Qty", "Price"]. An empty filter gives an empty list, which
    // panelFields treats as "no filter".
    for (const QString &n : filter.split(u',', Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

QList<const TModuleFieldClass *> panelFields(const FieldControlsOptions &options)
{
    QList<const TModuleFieldClass *> out;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return out;
    const QStringList filter = filterNames(options.fieldFilter);
    const FieldControlMode mode = options.mode();
    // The registry's field order becomes the placement order of the controls.
    for (const TModuleFieldClass *f : registry->moduleFields(options.moduleNo, options.tableNo)) {
        if (!filter.isEmpty() && !filter.contains(f->FieldName, Qt::CaseInsensitive))
            continue;
        if (mode == FieldControlMode::Edit ? !TakesPartInEditPanel(*f) : !TakesPartInSearchPanel(*f))
            continue;
        // A field is dropped when it is filtered out, hidden from this employee, or has no control
        // class in this mode, so CreateFieldControl's own check never rejects one of these.
        if (!MakesFieldControl(f->ControlTypeCode, mode))
            continue;
        out.append(f);
    }
    return out;
}

int lowestBottom(QWidget *panel)
{
    int bottom = 0;
    if (TFieldPanel *fp = TFieldPanel::find(panel)) {
        for (QWidget *w : fp->widgetsInCreationOrder()) {
            // Hidden widgets do not count, so hidden inputs do not make the panel taller.
            if (!w->isHidden())
                bottom = std::max(bottom, w->geometry().bottom() + 1);
        }
    }
    return bottom;
}

// The term of a text search whose operator the user chose in the operator menu.
bool chosenOperatorTerm(const TSearchFieldControl &control, const QString &value, const DataSet *dataset,
                        QString &term, QString &summary)
{
    const TModuleFieldClass &f = control.field();
    const QString chosen = control.chosenOperator();
    const sql::SearchComparison comparison = sql::SearchComparisonOf(chosen);
    // SearchComparisonOf returning the code unchanged as op marks a code it does not expand. Apart
    // from "=" and "<>", such a code produces no term here, and the caller then adds nothing for
    // that control.
    if (comparison.op == chosen && chosen != QLatin1String("=") && chosen != QLatin1String("<>"))
        return false;
    const QString &op = comparison.op;
    const QString &prefix = comparison.prefix;
    const QString &suffix = comparison.suffix;
    QString name = f.FieldName;
    // Without a dataset the term is written for SQL: the original field name is used, qualified
    // with the table alias when it is a plain identifier. With a dataset the field must exist in
    // it, otherwise there is no term.
    if (!dataset) {
        if (!f.OriFieldName.isEmpty())
            name = f.OriFieldName;
        if (!f.KeyFieldNameTableAlias.isEmpty() && sql::IsPlainIdentifier(name))
            name = f.KeyFieldNameTableAlias + u'.' + name;
    } else if (dataset->fieldIndex(DatasetFieldName(name)) < 0) {
        return false;
    }
    term = sql::SearchTerm(name, comparison, value);
    const QString caption = control.captionLabel() ? control.captionLabel()->text() : TranslateText(f.FieldCaption);
    // The summary is the translated "并且" followed by the caption, the operator and the decorated
    // value inside 【】, so several summaries can be concatenated directly.
    summary = TranslateText("并且") + QStringLiteral("【") + caption + u' ' + op + u' ' + prefix + value + suffix
              + QStringLiteral("】");
    return true;
}

}

// ---------------------------------------------------------------- generation

TFieldControl *CreateFieldControl(QWidget *panel, const FieldControlsOptions &options, const TModuleFieldClass &field)
{
    if (!panel)
        return nullptr;
    const FieldControlMode mode = options.mode();
    if (!MakesFieldControl(field.ControlTypeCode, mode))
        return nullptr;
    const QString inputName = FieldInputName(field, options.prefix);
    QWidget *scope = options.form ? static_cast<QWidget *>(options.form) : panel->window();
    // The name must be unused both in the window (or form) and in the panel. A duplicate shows an
    // error and creates nothing, and the stored cursor does not move.
    if (scope->findChild<QWidget *>(inputName) || panel->findChild<QWidget *>(inputName)) {
        ShowErrorMessage(inputName + u' ' + loginState().LineBreak + TranslateText("这个名称已经被使用。"));
        return nullptr;
    }
    // The panel state is created when the first field is placed.
    TFieldPanel *fp = TFieldPanel::of(panel);
    const int W = options.inputWidth();
    // The cursor is advanced on a copy and stored back only after the control exists.
    FieldCursor cursor = fp->cursor;
    AdvanceFieldCursor(cursor, W, panel->width(), panel->height(), options.flow);

    TClickLabel *caption = makeCaption(panel, field, mode, options.prefix, cursor);
    if (options.form)
        options.form->addComponent(caption);
    // The input starts 132 pixels to the right of the caption: a caption at 8 puts the input at
    // 140.
    cursor.left += FieldLayout::CaptionWidth + FieldLayout::CaptionGap;

    FieldBuildContext ctx;
    ctx.panel = panel;
    ctx.form = options.form;
    ctx.source = options.source;
    ctx.prefix = options.prefix;
    ctx.inputWidth = W;
    ctx.left = cursor.left;
    ctx.top = cursor.top;
    ctx.flow = options.flow;
    ctx.hint = field.Hint.isEmpty() ? TranslateText(field.FieldCaption) : TranslateText(field.Hint);
    if (options.hotKeys) {
        if (mode == FieldControlMode::Edit) {
            // With a form, the counters live on the form, so all panels of one window share one
            // numbering of hot-key labels; without a form each panel counts on its own.
            int &ctrl = options.form ? options.form->CtrlKeyCounter : fp->ctrlKeyCounter;
            int &alt = options.form ? options.form->AltKeyCounter : fp->altKeyCounter;
            ctx.textHint = NextFieldKeyLabel(field.TableNo, ctrl, alt);
        } else {
            // In search mode the text hint is the field's operator code rather than a key label.
            ctx.textHint = field.OperatorTypeCode;
        }
    }

    // MakesFieldControl checked above that a maker exists for this code and mode.
    TFieldControl *control = NewFieldControl(field, mode, panel);
    // The caption is attached before build so that the control can already use it while building
    // its widgets.
    control->setCaptionLabel(caption);
    control->build(ctx);
    wireCaption(caption, control);

    // The next field starts right after this input: an input at 140 with W 128 gives 268. In
    // column mode top also moves down by 24, and the next AdvanceFieldCursor adds 4, giving the
    // 28-pixel row step.
    cursor.left = ctx.left + W;
    if (!options.flow)
        cursor.top += FieldLayout::RowHeight;
    fp->cursor = cursor;
    fp->addControl(control);
    for (QWidget *w : control->widgets())
        fp->addWidget(w);
    for (QWidget *w : control->widgets())
        w->show();
    return control;
}

QWidget *CreateFieldControls(QWidget *panel, const FieldControlsOptions &options)
{
    QWidget *last = nullptr;
    if (!panel)
        return nullptr;
    for (const TModuleFieldClass *f : panelFields(options)) {
        if (TFieldControl *c = CreateFieldControl(panel, options, *f))
            last = c->secondInput() ? c->secondInput() : c->input();
    }
    // Only flow panels are resized here; column-mode edit panels get their height from
    // ApplyEditPanelHeight.
    if (options.flow && last)
        SetPanelHeight(panel, lowestBottom(panel) + 4);
    return last;
}

QPushButton *CreateSearchControls(QWidget *panel, const FieldControlsOptions &options, std::function<void()> onSearch)
{
    if (!panel)
        return nullptr;
    FieldControlsOptions searchOptions = options;
    // Search fields are always taken from table 1 and bound to no record, whatever the options
    // say.
    searchOptions.source = nullptr;
    searchOptions.tableNo = 1;
    QWidget *last = CreateFieldControls(panel, searchOptions);
    // With no inputs, the made-up rectangle at left −128 makes SearchButtonRect start from (0, 3).
    // On a panel at least 264 wide the button then lands at (40, 0).
    const QRect lastRect = last ? last->geometry() : QRect(-FieldLayout::WidthUnit, 3, FieldLayout::WidthUnit, 0);
    const QRect place = SearchButtonRect(lastRect, panel->width(), panel->height());
    auto *button = new QPushButton(TranslateText("搜索") + QStringLiteral(" (Ctrl+F)"), panel);
    button->setObjectName(QStringLiteral("btnSearch") + options.prefix);
    button->setGeometry(place);
    button->setIcon(TfrmBaseImage::instance().icon(4));
    button->show();
    if (options.form)
        options.form->addComponent(button);
    TFieldPanel *fp = TFieldPanel::of(panel);
    fp->setSearchButton(button);
    if (onSearch) {
        QObject::connect(button, &QPushButton::clicked, panel, [onSearch] { onSearch(); });
        // Both the button click and each search control's searchAgain run onSearch. Only controls
        // that exist at this moment are connected.
        for (TSearchFieldControl *c : fp->searchControls())
            QObject::connect(c, &TSearchFieldControl::searchAgain, panel, [onSearch] { onSearch(); });
    }
    // QRect::bottom is inclusive, so + 1 gives the first free row and the second + 1 adds a
    // margin. A button at top 0 and 40 high gives 41.
    SetPanelHeight(panel, place.bottom() + 1 + 1);
    return button;
}

// ---------------------------------------------------------------- search condition

sql::SearchCondition BuildSearchCondition(const TModuleClass &module, QWidget *panel, const DataSet *dataset)
{
    sql::SearchCondition out;
    const TFieldPanel *fp = TFieldPanel::find(panel);
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!fp || !registry)
        return out;
    QStringList parts;
    const auto translate = [](const QString &s) { return TranslateText(s); };
    for (TSearchFieldControl *c : fp->searchControls()) {
        const QList<sql::SearchControl> inputs = c->searchControls();
        const QString chosen = c->chosenOperator();
        // A control whose operator the user changed away from the configured one is handled on its
        // own. Only its first input is used, it must be visible and non-empty, and the field must
        // exist in table 1 of the module.
        if (!chosen.isEmpty() && chosen != c->field().OperatorTypeCode) {
            if (inputs.isEmpty() || !inputs.first().visible || inputs.first().text.isEmpty())
                continue;
            if (!registry->GetModuleField(module.ModuleNo, 1, c->field().FieldName))
                continue;
            QString term, summary;
            if (chosenOperatorTerm(*c, inputs.first().text, dataset, term, summary)) {
                parts << term;
                out.summary += summary;
            }
            // Composition is skipped for such a control even when it produced no term.
            continue;
        }
        const sql::SearchCondition one = sql::ComposeSearchCondition(*registry, module.ModuleNo, inputs, dataset, translate);
        if (!one.condition.isEmpty())
            parts << one.condition;
        // The summary is added even when the condition is empty; only non-empty conditions are
        // joined with " and ".
        out.summary += one.summary;
    }
    out.condition = parts.join(QStringLiteral(" and "));
    return out;
}

// ---------------------------------------------------------------- panel layout

void RearrangeSearchPanel(QWidget *panel)
{
    TFieldPanel *fp = TFieldPanel::find(panel);
    if (!fp)
        return;
    for (TFieldControl *c : fp->controls()) {
        // Each range's "~" label follows the visibility of its second input before anything is
        // measured.
        if (c->rangeLabel() && c->secondInput())
            c->rangeLabel()->setVisible(!c->secondInput()->isHidden());
    }
    QList<QWidget *> widgets = fp->widgetsInCreationOrder();
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Widgets not created by the factory are appended after the generated ones, so they are
        // placed after them.
        if (w && !w->isWindow() && !widgets.contains(w))
            widgets.append(w);
    }
    QList<QRect> rects;
    QList<bool> visible;
    for (QWidget *w : widgets) {
        rects << w->geometry();
        visible << !w->isHidden();
    }
    int height = 0;
    const QList<QRect> placed = RearrangedSearchRects(rects, visible, panel->width(), &height);
    for (int i = 0; i < widgets.size(); ++i) {
        // Hidden widgets keep their geometry.
        if (visible[i])
            widgets[i]->setGeometry(placed[i]);
    }
    SetPanelHeight(panel, height);
}

void SetPanelHeight(QWidget *panel, int height)
{
    // Zero or negative heights are ignored.
    if (!panel || height <= 0)
        return;
    QWidget *parent = panel->parentWidget();
    if (parent && parent->layout() && parent->layout()->indexOf(panel) >= 0) {
        // Inside a layout a plain resize would be undone by the layout, so the height is fixed
        // instead.
        panel->setFixedHeight(height);
        return;
    }
    // A panel that fills a top-level window resizes the window by the difference. For example, a
    // panel going from 100 to 140 inside a 300-high window makes the window 340.
    if (parent && panel->geometry() == parent->rect() && parent->isWindow()) {
        parent->resize(parent->width(), parent->height() + height - panel->height());
        panel->resize(panel->width(), height);
        return;
    }
    panel->resize(panel->width(), height);
}

int ApplyEditPanelHeight(QWidget *panel, int fieldCount, int inputWidth)
{
    if (!panel)
        return 0;
    const int height = EditPanelHeight(fieldCount, inputWidth, panel->width());
    SetPanelHeight(panel, height);
    return height;
}

int CountPanelFields(const FieldControlsOptions &options)
{
    // Counts the same fields CreateFieldControls would try; a field later rejected for a duplicate
    // name still counts here.
    return int(panelFields(options).size());
}

TFieldControl *FindControlOfField(QWidget *window, const QString &fieldName, const QString &prefix)
{
    if (!window)
        return nullptr;
    // findChildren searches recursively, and the first field panel holding a control of that name
    // with exactly this prefix wins.
    for (TFieldPanel *fp : window->findChildren<TFieldPanel *>()) {
        TFieldControl *c = fp->controlOfField(fieldName);
        if (c && c->prefix() == prefix)
            return c;
    }
    return nullptr;
}

}
