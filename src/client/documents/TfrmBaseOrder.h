#pragma once

#include "client/documents/OrderDocument.h"
#include "client/documents/OrderModes.h"
#include "client/windows/base/TfrmBase.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tessaro {

class TDataSource;
class TDBGrid;
namespace entry {
class DetailEntry;
}

// Data handed in by another window to create and save a document without user entry.
struct EditOrder_RecordType
{
    QHash<QString, QVariant> MasterValues;           // master field -> value
    QList<QHash<QString, QVariant>> DetailRows;      // one map of detail field -> value per row
    bool EditAfterFormShow = false;                  // create and save once the window shows
    bool Saved = false;                              // set when that save succeeded
    qint64 SavedOrderNo = 0;                         // the new document's number
    QString Error;                                   // why it was not saved
};

// The window of every document module, built at run time from the module record: a list page
// (search panel, one row per document) and a document page (master panels, detail grid with
// footer sums, toolbars with function keys), in the modes browse, new and edit. The record
// logic is OrderDocument's and the save pipeline SaveOrder's; this class holds the widgets.
class TfrmBaseOrder : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseOrder(QWidget *parent = nullptr);
    ~TfrmBaseOrder() override;

    void InitForm() override;
    void AfterFormShow() override;
    void ReceiveKeyFieldValue(const QString &value) override;

    // ---- documents
    void OpenOrderNo(const QString &strOrderNo);
    void SwitchPageAndOpenOrderNo(const QString &strOrderNo);
    void OpenDefaultOrderNo();
    bool OrderIsInEditing() const;
    bool ShowHint_IfInEditing();
    bool ShowHint_IfNotInEditing();

    // ---- operations (the buttons run these)
    void btnAddClick();
    void btnEditClick();
    // True when the document was saved (or nothing was being edited).
    bool btnSaveClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnAuditClick();
    void btnUnauditClick();
    // The one place a document is audited or unaudited (the checks, the call and what follows
    // are DocumentAudit's).
    bool auditOrder(bool audit);
    void NavigateOrderNo(int direction);
    void ComboBoxAuditFlagChanged(int index);
    void btnSearchOrderListClick();
    void SwitchContainer_OneOrderBetweenOrderList();
    void SearchControlChange();

    // ---- detail rows: the one entry for new rows (typing, scans, choosers, imports)
    int AddDetailRow(const QHash<QString, QVariant> &values = {});
    void btnAddNewRowClick();
    void btnDeleteRowClick();
    void btnDeleteAllRowClick();
    // Detail entry: the input strip, choosers, colour-size grid and the rules of a changed row.
    entry::DetailEntry *detailEntry() const { return m_entry; }
    // Values of rows or of the master changed in place: the grid and the master inputs show them.
    void DetailValuesChanged();

    // ---- unattended create-and-save: new document, master values, rows, save. The new number,
    // 0 when it was not saved (OrderDataToEdit.Error says why).
    qint64 CreateAndSaveOrder(const QHash<QString, QVariant> &masterValues, const QList<QHash<QString, QVariant>> &rows);
    EditOrder_RecordType OrderDataToEdit;

    // Opens the newest document on the document page (pictures of the unattended start): "show"
    // the newest of all; "edit" the newest unaudited one in edit mode or, when every document is
    // audited, a new one with the newest one's partner, warehouse and rows (not saved). False when
    // there is none or the word is neither.
    bool ShowNewestDocument(const QString &how);

    // ---- state
    OrderMode mode() const { return m_mode; }
    bool isShowingOrderList() const { return IsShowingOrderList; }
    OrderDocument *document() const { return m_doc.get(); }
    const TModuleClass *module() const { return m_module; }
    const TModuleClass *OrderListModule = nullptr;
    // Every key field of a detail row may be edited (gates the new-row button).
    bool CanEditDetailUseKeyField = true;
    DataSet dtsOrderList;
    // The last document this employee created in this module (CopyLastValue defaults).
    DataSet dtsMain_LastSelfCreate;
    // The floating notes shown by the last new document (texts), for callers that check them.
    QStringList lastDefaultNotes;
    // The audit filter: 0 all, 1 unaudited, 2 audited.
    int auditFilter() const;

    // Printing goes through this hook (the workbook templates install it); true when printed.
    using PrintHook = std::function<bool(TfrmBaseOrder *form)>;
    static void setPrintHook(PrintHook hook);
    // Exporting the list page (the workbook exchange installs it).
    using ExportListHook = std::function<void(TfrmBaseOrder *form, const DataSet &rows)>;
    static void setExportListHook(ExportListHook hook);

    // Other parts follow the window at fixed points of its life (payments: the panel, the
    // payment-row prompt); a save check runs before the save's own checks, and a message it
    // gives stops the save (shown as an error).
    enum class OrderEvent { Built, Opened, NewStarted, EditStarted };
    using OrderObserver = std::function<void(TfrmBaseOrder *form, OrderEvent event)>;
    static void addOrderObserver(OrderObserver observer);
    using OrderSaveCheck = std::function<QString(TfrmBaseOrder *form)>;
    static void addOrderSaveCheck(OrderSaveCheck check);

    // Widgets other parts and tests reach by name as well.
    QPushButton *btnAdd = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnCancel = nullptr, *btnSave = nullptr;
    QPushButton *btnAudit = nullptr, *btnUnaudit = nullptr, *btnRefresh = nullptr, *btnPrint = nullptr;
    QPushButton *btnExport = nullptr, *btnExportReport = nullptr, *btnAuditProcedure = nullptr, *btnInvoiceOrder = nullptr;
    QPushButton *btnSwitchToListOrDetail = nullptr, *btnExit = nullptr;
    QPushButton *btnFirstOrder = nullptr, *btnPreviousOrder = nullptr, *btnNextOrder = nullptr, *btnLastOrder = nullptr;
    QPushButton *btnAddNewRow = nullptr, *btnImport = nullptr;
    QToolButton *btnDeleteRow = nullptr;
    QComboBox *ComboBoxAuditFlag = nullptr;
    QCheckBox *ckbOrderListShowDetail = nullptr;
    QPushButton *btnSearchOrderList = nullptr;
    TDBGrid *dbgOrderDetail = nullptr;
    TDBGrid *dbgOrderList = nullptr;
    QWidget *pnlMasterBaseField = nullptr, *pnlMasterAuditField = nullptr, *pnlMasterField = nullptr;
    QWidget *pnlOrderListSearchControl = nullptr, *pnlDetailOperating = nullptr;
    TDataSource *dsMain = nullptr;
    QLabel *lblOrderNo = nullptr;

protected:
    void RearrangeControls() override;

private:
    void buildTopBar(QWidget *parent);
    void buildDocumentPage(QWidget *page);
    void buildListPage(QWidget *page);
    void buildMasterPanels();
    void AfterOpenOrder();
    void SetMode(OrderMode mode);
    void updateButtons();
    void showPage(bool list);
    void fillCopyLastValues();
    void focusFinding(int tableNo, const QString &field, int row);
    void refreshMasterDisplay();
    void bindDetailGrid();
    void masterValueWritten(int column);
    void maskFinanceFields();
    QString orderText() const;

    const TModuleClass *m_module = nullptr;
    std::unique_ptr<OrderDocument> m_doc;
    entry::DetailEntry *m_entry = nullptr;
    OrderMode m_mode = OrderMode::Browse;
    OrderButtonStates m_buttons;
    bool IsShowingOrderList = true;
    bool m_lastSelfCreateLoaded = false;
    qint64 m_orderBeforeNew = 0;
    bool m_updatingDetail = false;
    QStackedWidget *m_pages = nullptr;
    QWidget *pnlOneOrderContainer = nullptr;
    QWidget *pnlOrderListContainer = nullptr;
    QWidget *m_masterArea = nullptr;
    QList<QWidget *> ShowControlWhileNotInEditing;
    QList<QPushButton *> m_operatingButtons;
};

void RegisterDocumentWindowClass();

}
