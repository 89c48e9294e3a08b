#pragma once

#include "client/windows/controls/FieldControlLayout.h"
#include "client/windows/controls/TFieldControl.h"
#include "core/sql/ModuleQuerySearch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

class DataSet;
class ModuleRegistry;
class TDataSource;
class TModuleClass;
class TModuleFieldClass;
class TfrmBase;

// What a window asks of the control generator.
struct FieldControlsOptions
{
    TfrmBase *form = nullptr;           // the window: hot-key counters, components, window kind
    int moduleNo = 0;
    int tableNo = 1;
    QString fieldFilter;                // comma-separated field names; empty: every field
    QString prefix;                     // name prefix (e.g. "_OrderList_")
    bool hotKeys = true;                // hot-key labels (edit) or operators (search) as text hints
    bool flow = true;                   // fields run left to right and wrap; else top to bottom
    int widthUnits = 1;                 // W = 128 x units
    TDataSource *source = nullptr;      // edit mode when set: inputs bound to its current row

    int inputWidth() const { return FieldLayout::WidthUnit * (widthUnits < 1 ? 1 : widthUnits); }
    FieldControlMode mode() const { return source ? FieldControlMode::Edit : FieldControlMode::Search; }
};

// The generated controls of one panel, in creation order (the object is a child of the panel).
class TFieldPanel : public QObject
{
    Q_OBJECT
public:
    // The record of a panel; created on first use.
    static TFieldPanel *of(QWidget *panel);
    // The record when the panel has one; null otherwise.
    static TFieldPanel *find(const QWidget *panel);

    QWidget *panel() const;
    QList<TFieldControl *> controls() const;
    QList<TSearchFieldControl *> searchControls() const;
    QList<TEditFieldControl *> editControls() const;
    // The control of a field (by FieldName, or by the dataset field name); null when none.
    TFieldControl *controlOfField(const QString &fieldName) const;
    // Every widget generated on the panel (captions, inputs, range labels, the search button), in
    // creation order.
    QList<QWidget *> widgetsInCreationOrder() const;

    QPushButton *searchButton() const { return m_searchButton; }
    // Where the next field would go.
    FieldCursor cursor;
    // Hot-key counters for panels of windows that are no module windows.
    int ctrlKeyCounter = 0;
    int altKeyCounter = 0;

    void addControl(TFieldControl *control);
    void addWidget(QWidget *widget);
    void setSearchButton(QPushButton *button);

private:
    explicit TFieldPanel(QWidget *panel);

    QList<QPointer<TFieldControl>> m_controls;
    QList<QPointer<QWidget>> m_widgets;
    QPointer<QPushButton> m_searchButton;
};

// Creates the controls of one field at the panel's cursor (position step, caption, the input(s)
// of its ControlTypeCode) and moves the cursor past them. Returns the field's control; null when
// its control type makes nothing here, or when a control of that name exists already (then the
// error dialog names it and generation goes on).
TFieldControl *CreateFieldControl(QWidget *panel, const FieldControlsOptions &options, const TModuleFieldClass &field);

// Creates the controls of a module table's fields in their defined order: the fields of the
// filter (when one is given) that the mode admits (EditFlag in edit mode, SearchFlag in search
// mode; finance fields only for employees who may see them). In edit mode each dataset field gets
// no display label (datasets have none); in flow mode the panel then ends 4 pixels below the
// last control. Returns the last input created (null when none).
QWidget *CreateFieldControls(QWidget *panel, const FieldControlsOptions &options);

// A search panel: the search-mode controls of table 1 of the module, then the button
// "搜索 (Ctrl+F)" (112 x 40) after the last input; the panel ends 1 pixel below the button. The
// button runs `onSearch`.
QPushButton *CreateSearchControls(QWidget *panel, const FieldControlsOptions &options,
                                  std::function<void()> onSearch = {});

// The search condition of a search panel over module `module` (see sql::ComposeSearchCondition):
// with `dataset` a filter of that dataset, without one a condition for SQL. Hidden inputs are
// skipped; an operator chosen in an input's operator menu replaces the field's operator.
sql::SearchCondition BuildSearchCondition(const TModuleClass &module, QWidget *panel, const DataSet *dataset = nullptr);

// Re-arranges a search panel after inputs were shown or hidden (RearrangedSearchRects) and sets
// its height; the "~" label of a range follows its second input.
void RearrangeSearchPanel(QWidget *panel);

// Sets the height of a generated panel: when the panel fills its window the window grows or
// shrinks by the difference, else the panel takes the height.
void SetPanelHeight(QWidget *panel, int height);

// EditPanelHeight for a panel: sets the height for `fieldCount` fields of width W.
int ApplyEditPanelHeight(QWidget *panel, int fieldCount, int inputWidth);

// The number of fields a panel of that kind would show (EditFlag or SearchFlag, finance rule,
// filter), for EditPanelHeight.
int CountPanelFields(const FieldControlsOptions &options);

// The control of a field on any panel of a window; null when none.
TFieldControl *FindControlOfField(QWidget *window, const QString &fieldName, const QString &prefix = QString());

}
