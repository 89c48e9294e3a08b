#pragma once

#include "client/approval/ApprovalSteps.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QPushButton;
class QTableWidget;

namespace tessaro {

class TfrmBaseOrder;
class TModuleClass;
class TModuleFieldClass;

// The step editor of a document's approval ("【<module>】 <n> - 【审核流程】 设置"): a grid of the
// steps with four icon columns (approved mark, move up, move down, delete), "新增",
// "复制【上一个】设置" and "保存【设置】". One instance, reused for every document.
class TfrmOrderAuditProcedureEdit : public QDialog
{
    Q_OBJECT
public:
    static TfrmOrderAuditProcedureEdit *instance();
    static bool exists();

    // Loads the steps of the document the window shows (it reloaded it just before).
    void prepare(TfrmBaseOrder *orderForm);

    void btnAddClick();
    void btnCopyLastOneClick();
    // True when the steps were saved (the editor then closes).
    bool btnSaveClick();
    // The pop-up of a step field (auditor or kind) on a row; refused on approved steps.
    void editCell(int row, const QString &fieldName);
    // An icon cell clicked.
    void iconClicked(int row, StepEditModel::Icon icon);

    // The record choosers (employee, step kind): the selection pop-up unless replaced.
    using Chooser = std::function<bool(const QString &moduleCode, QString &key)>;
    static void setChooser(Chooser chooser);

    // The step fields of the grid, in order.
    QList<const TModuleFieldClass *> stepFields() const;
    int gridColumnOf(const QString &fieldName) const;
    int iconColumn(StepEditModel::Icon icon) const;

    StepEditModel model;
    QPointer<TfrmBaseOrder> OrderForm;
    const TModuleClass *MP = nullptr;
    qint64 OrderNo = 0;
    QTableWidget *gridData = nullptr;
    QPushButton *btnAdd = nullptr, *btnCopyLastOne = nullptr, *btnSave = nullptr;
    // The last note or error the editor showed (tests and callers read it).
    QString lastMessage;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit TfrmOrderAuditProcedureEdit(QWidget *parent = nullptr);
    void fillGrid();
    bool m_filling = false;
};

}
