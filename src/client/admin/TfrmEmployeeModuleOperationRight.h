#pragma once

#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessaro {

class TDBGrid;
class TModuleClass;

// The rights editor's controller: one grid row per module of the edited employee's module
// rights, with "may open" and one column per operation. Empty cells (rights without a row on
// the server) stay empty and are never changed. Saving writes the changed flags of both rights
// tables with InterfaceApplyUpdates; the server allows that to administrators only.
class TEmployeeModuleOperationRightClass : public QObject
{
    Q_OBJECT
public:
    explicit TEmployeeModuleOperationRightClass(TfrmBase *form);

    const TModuleClass *MPOperation = nullptr;
    const TModuleClass *MP_EmployeeModuleRight = nullptr;
    const TModuleClass *MP = nullptr;
    TfrmBase *Form1 = nullptr;
    QLabel *lblTitle = nullptr;
    QWidget *pnlMain = nullptr;
    TDBGrid *dbgRight = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnPaste = nullptr;
    DataSet dtsDetail;
    DataSet dtsEmployeeModuleRight;
    DataSet dtsEmployeeModuleOperationRight;
    int EmployeeNo = 0;

    void CreateControl();
    // The employee to edit: the key as a number, else one chosen by the user. False when there is
    // none or nothing could be loaded.
    bool LoadData(const QString &strKeyFieldValue);
    // Saves the changes; true when both tables were written (or nothing changed).
    bool Save();
    // Fills the grid from another employee's rights (the edited employee stays the same).
    bool PasteRights(int otherEmployeeNo);

    // Sets a check column (an operation, "EnabledFlag" or "OperationRight_All") of every row
    // where it is not empty.
    void setColumn(const QString &fieldName, bool value);
    // "全选" of a row: every non-empty operation cell of the row.
    void setRowOperations(int row, bool value);
    // The operation numbers of the columns, in column order.
    const QList<int> &operationNos() const { return m_operationNos; }
    bool isEmptyCell(int row, int column) const;

    // Chooses an employee who may log in and is no administrator; 0 when cancelled.
    static int ChooseEmployee(QWidget *parent);
    // The condition of that choice, as the server reads it.
    static QString EmployeeChoiceCondition();

private:
    bool loadRows(int employeeNo, DataSet &moduleRights, DataSet &operationRights) const;
    void buildGridRows();
    void fillGrid(const DataSet &moduleRights, const DataSet &operationRights, bool keepMissing);
    void cellChanged(int row, int column);
    void placeColumnBoxes();

    QList<int> m_operationNos;
    QHash<int, int> m_rowOfModule;
    QSet<qint64> m_emptyCells;
    QList<QCheckBox *> m_columnBoxes;
    bool m_filling = false;
};

// The rights editor window (module "frmEmployeeModuleOperationRight"). Opened with an employee
// number as key value; without one it asks for the employee and closes when none is chosen.
class TfrmEmployeeModuleOperationRight : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmEmployeeModuleOperationRight(QWidget *parent = nullptr);
    ~TfrmEmployeeModuleOperationRight() override;

    std::unique_ptr<TEmployeeModuleOperationRightClass> EmployeeModuleOperationRight_Object;

    void InitForm() override;
    void AfterFormShow() override;
    void ReceiveKeyFieldValue(const QString &value) override;
};

// Registers the editor as the window class of "frmEmployeeModuleOperationRight".
void RegisterRightsEditorClass();

}
