#pragma once

#include "core/records/RecordChecks.h"
#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

#include <QByteArray>
#include <QStringList>

class QCheckBox;
class QPushButton;

namespace tessaro {

class TDataSource;
class TEditFieldControl;
class TModuleClass;
class TModuleFieldClass;

// The modal window in which one base-data record is added (EditTypeFlag 1), edited (2) or viewed
// (3). The inputs are generated from the module's field records and bound to the one row of
// dtsDetail. Every show reloads the record from the server; saving runs the client-side checks
// (BaseDataProcSave) and then SaveBaseData, after which the module's library table is
// synchronised so every cached list sees the record.
//
// The opener creates it with CreateModuleForm(form, code + "Edit"), sets the key
// (setKeyFieldValue, empty to add), MP (the list's module) and the inputs below, calls
// showModal() and reads the outputs.
class TfrmBaseDataEdit : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseDataEdit(QWidget *parent = nullptr);
    ~TfrmBaseDataEdit() override;

    // ---- inputs
    int EditTypeFlag = 1;               // 1 add, 2 edit, 3 view
    QStringList FieldValueList;         // "FieldName=value" presets; empty: none
    bool WriteForeignFieldAfterOpen = true;
    bool AutoSaveAfterShow = false;     // save right after the show
    // An unattended save (silent edits, imports): a refused save closes the window and leaves
    // its reason in SaveError instead of showing it.
    bool CollectSaveError = false;
    QString SaveError;
    bool CloseAfterSaved = true;
    bool ShowContinueEditButton = true;
    bool ShowPasteButton = true;

    // ---- outputs
    bool IsOk = false;                  // saved; KeyFieldValue() is then the saved record's key
    QString FieldValueList_Error;       // preset errors, one per line
    bool continueEditChecked() const;   // "继续【新增】" visible and ticked
    bool IsShowing = false;

    // ---- the record
    DataSet dtsDetail;                  // the record being edited (one row)
    DataSet DataSetBeforeEdit;          // the record as it was after opening
    QByteArray BaseDataOriginalData;    // the record as loaded from the server (unpacked packet)
    TDataSource *dsDetail = nullptr;
    QList<RelatedField> RelatedFieldList;

    // ---- controls
    QWidget *pnlMain = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnPaste = nullptr;
    QCheckBox *ckbContinueEdit = nullptr;
    QPushButton *btnFinanceFieldList = nullptr;
    QPushButton *btnGoto_frmEmployeeModuleOperationRight = nullptr;

    // The module record of MP; null when none.
    const TModuleClass *module() const;
    // The input of a field; null when the field has none.
    TEditFieldControl *controlOfField(const QString &fieldName) const;
    // Column of a field in dtsDetail; -1 when none.
    int column(const QString &fieldName) const;
    // The field's value in the record as text (empty for null).
    QString fieldText(const QString &fieldName) const;
    // Writes a value into the record from its text and shows it; false when refused.
    bool setFieldText(const QString &fieldName, const QString &text);
    // Whether the record differs from the record as opened (every input written first).
    bool RecordChanged();

    // ---- virtual operations (each check returns an error text; empty is success)
    virtual QString CheckRelatedFields();
    virtual QString AfterBaseDataSaved();
    virtual void AfterPaste(const QString &sourceKey);
    virtual bool OpenThisDataset(const QString &strKeyFieldValue);
    virtual QString BaseDataInitSave();
    // Runs the whole save chain as the save button does; empty text = saved.
    virtual QString BaseDataProcSave();

    void InitForm() override;
    void AfterFormShow() override;
    virtual void FormShow();

    // ---- handlers
    void btnSaveClick();
    void btnPasteClick();
    // Applies "FieldName=value" presets to the record; the errors, one per line.
    QString ApplyFieldValues(const QStringList &fieldValues);
    void RelatedField_OnClick();
    QString AutoCreateCode();
    QString CheckMultiPrimaryKeyField();
    QString CheckSupplierCustomerGoodsKeyField();
    QString CheckPrimaryName();
    QString CheckOwnComponent();
    QString ClientCheckParentNo();
    // The next automatic code of the record.
    QString NextCode() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Called after the record was (re)loaded and prepared (dtsDetailAfterOpen); descendants
    // load what belongs to the record.
    virtual void AfterRecordOpened();
    // Focus a field's input (the input of the offending field of a check).
    void focusField(const QString &fieldName);
    // Caption of a field as shown (translated); the field name when unknown.
    QString captionOf(const QString &fieldName) const;
    const TModuleFieldClass *fieldOf(const QString &fieldName) const;
    // The module's library rows; null when none.
    const DataSet *cachedRows(int moduleNo) const;
    // Saving one more list of rows with SaveBaseData; the error text (hint text of a refusal).
    static QString saveRows(int moduleNo, const QByteArray &original, const DataSet &rows, QString &keyFieldValue,
                            QString &anotherKey, int *resultCode = nullptr);

private:
    void createBottomBar();
    void createEmployeeButtons();
    void dtsDetailAfterOpen();
    void dtsDetailBeforePost();
    void copyRecordToSnapshot();
    // Fields with CopyLastValue: the column repeated (a reference's key column), the field-value
    // log entry that keeps the last saved value (per employee when CopyLastValueByEmployee), and
    // keeping the values of a saved record.
    static QString copyLastValueTarget(const TModuleFieldClass &field);
    static QString copyLastValueKey(const TModuleFieldClass &field);
    void storeCopyLastValues();
    // The input of the shared record checks for the record being edited.
    RecordCheckInput checkInput() const;
    QString checkRequiredFields();
    QString checkRanges();
    QString serverSave();
    QString conflictText(int code, const QString &anotherKey, const QString &enteredCode);
    void waitForServerTime();
    void onValueWritten(int column);
    void showFinanceFieldList();
    void gotoOperationRights();

    bool m_saving = false;
    bool m_closingAfterSave = false;
    bool m_hotKeysGiven = false;
};

// Registers "TfrmBaseDataEdit", "TfrmGoodsEdit" and "TfrmGoodsPromotionSettingEdit" with the
// window factory.
void RegisterBaseDataEditClasses();

}
