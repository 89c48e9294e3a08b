#pragma once

#include "client/windows/controls/FieldControlLayout.h"
#include "client/windows/controls/TDataSource.h"
#include "core/sql/ModuleQuerySearch.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tessaro {

class TModuleFieldClass;
class TfrmBase;

// The two modes of generated controls: edit mode (inputs bound to a record of a dataset) and
// search mode (free inputs on a search panel).
enum class FieldControlMode { Edit, Search };

// What the generator hands to a control type when it builds its widgets: the panel, the window,
// the place of the input (the caption is already made) and the texts worked out for it.
struct FieldBuildContext
{
    QWidget *panel = nullptr;
    TfrmBase *form = nullptr;        // the window (hot-key counters, window kind); may be null
    TDataSource *source = nullptr;   // edit mode
    QString prefix;                  // name prefix of the window
    int inputWidth = 128;            // W
    int left = 0;                    // where the input goes; the type moves it past its widgets
    int top = 0;
    bool flow = true;
    QString hint;                    // tool tip of the input
    QString textHint;                // grey text inside the input (hot key or operator)
};

// One field of a panel: its caption label and the input control(s) made for its ControlTypeCode.
// Each control type has its own class (edit/ and search/); the generator (FieldControls.h)
// places the caption and asks the type to build its inputs. The object is a child of the panel
// and lives as long as its widgets.
//
// Every widget made carries the dynamic property "tessaroFieldControl" (this object), so handlers
// find the field record from a widget (FindFieldOfControl); inputs carry "HelpKeyword", the
// dataset field name they stand for.
class TFieldControl : public QObject
{
    Q_OBJECT
public:
    TFieldControl(const TModuleFieldClass &field, FieldControlMode mode, QWidget *panel);
    ~TFieldControl() override;

    const TModuleFieldClass &field() const { return *m_field; }
    FieldControlMode mode() const { return m_mode; }
    QWidget *panel() const;
    TfrmBase *form() const { return m_form; }
    QString prefix() const { return m_prefix; }

    QLabel *captionLabel() const { return m_caption; }
    QWidget *input() const { return m_input; }
    // The upper end of a range (search mode, "Between"); null otherwise.
    QWidget *secondInput() const { return m_second; }
    // The "~" label of a range; null otherwise.
    QLabel *rangeLabel() const { return m_rangeLabel; }
    // Every widget made for the field, in creation order.
    QList<QWidget *> widgets() const;

    // The dataset field the input stands for (the field name with any alias prefix cut).
    QString datasetFieldName() const;

    // Builds the input widgets at ctx.left / ctx.top and moves ctx.left past them (the generator
    // adds W afterwards, as for every field). Called once by the generator.
    void build(FieldBuildContext &ctx);
    void setCaptionLabel(QLabel *caption);

    // The control of a widget made by the generator; null for other widgets.
    static TFieldControl *of(const QObject *widget);

protected:
    // The type's part of build(): create the input(s) with registerInput/registerSecondInput.
    virtual void buildInputs(FieldBuildContext &ctx) = 0;

    // Names and marks the input (and adds it to the window's components for the hot keys).
    void registerInput(QWidget *input, const FieldBuildContext &ctx);
    void registerSecondInput(QWidget *input, const FieldBuildContext &ctx);
    void registerRangeLabel(QLabel *label, const FieldBuildContext &ctx);
    // Any further widget (a refresh button); kept in widgets().
    void registerExtra(QWidget *widget, const FieldBuildContext &ctx);

private:
    void mark(QWidget *widget, const FieldBuildContext &ctx);

    const TModuleFieldClass *m_field;
    FieldControlMode m_mode;
    TfrmBase *m_form = nullptr;
    QString m_prefix;
    QPointer<QLabel> m_caption;
    QPointer<QWidget> m_input;
    QPointer<QWidget> m_second;
    QPointer<QLabel> m_rangeLabel;
    QList<QPointer<QWidget>> m_widgets;
};

// An input of an edit panel, bound to the current row of a data source.
class TEditFieldControl : public TFieldControl
{
    Q_OBJECT
public:
    TEditFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TDataSource *dataSource() const { return m_source; }
    // Dataset column of the field; -1 when the dataset lacks it.
    int column() const;
    // Read-only: the field's ReadOnlyFlag or a read-only data source. Read-only inputs are grey
    // and take no input.
    bool isReadOnly() const;

    // Shows the current row's value.
    virtual void display() = 0;
    // Writes the input's value into the current row; false (and `error`) when it was refused.
    // Inputs that write at once have nothing left to write and return true.
    virtual bool commit(QString *error = nullptr);
    // Applies the read-only state to the widgets.
    virtual void applyReadOnly(bool readOnly);

protected:
    void buildInputs(FieldBuildContext &ctx) override;
    // The type's widgets; the source is known when it runs.
    virtual void buildEditInputs(FieldBuildContext &ctx) = 0;

    // Writes a text through the dataset's typed setters and tells the source.
    bool writeText(const QString &text, QString *shown = nullptr, QString *error = nullptr);
    // The current row's cell as input text.
    QString cellText() const;
    // Tells the source that this input wrote `column`.
    void written(int column);
    // While true, display() runs: change signals of the widgets must not write back.
    bool m_displaying = false;

private:
    QPointer<TDataSource> m_source;
};

// An input of a search panel.
class TSearchFieldControl : public TFieldControl
{
    Q_OBJECT
public:
    TSearchFieldControl(const TModuleFieldClass &field, QWidget *panel);

    // What the search condition reads from the input(s), in panel order.
    virtual QList<sql::SearchControl> searchControls() const = 0;
    // Whether the input holds no value (empty text, no valid date, nothing chosen).
    virtual bool isEmpty() const = 0;
    virtual void clear() = 0;

    // The operator the user chose for this input (operator menu); empty: the field's own.
    QString chosenOperator() const { return m_chosenOperator; }
    void setChosenOperator(const QString &op) { m_chosenOperator = op; }

    // The operator in force: the chosen one or the field's OperatorTypeCode.
    QString operatorInForce() const;

signals:
    // The value changed by a choice that should search again at once (operator menu, pop-up).
    void searchAgain();

protected:
    sql::SearchControl baseSearchControl(sql::SearchControl::Kind kind, const QWidget *input) const;

private:
    QString m_chosenOperator;
};

// The field record of a generated control (caption, input, "~" label, second input); null for
// other widgets.
const TModuleFieldClass *FindFieldOfControl(const QObject *widget);

}
