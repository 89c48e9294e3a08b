/*
 * Edits one employee's module and operation rights in a grid with one row per module. The columns
 * are may-open, all-operations and one column per operation. InitForm builds the controller once
 * and CreateControl lays out the window; AfterFormShow or ReceiveKeyFieldValue calls LoadData,
 * which reads both rights tables (loadRows) and then runs buildGridRows and fillGrid. Grid edits
 * reach cellChanged through the model's dataChanged signal, the header check boxes call setColumn,
 * and Save copies the grid back into the two rights data sets and writes them. m_emptyCells holds
 * the cells that have no row on the server, and m_filling silences cellChanged while code fills
 * the grid.
 */
#include "client/admin/TfrmEmployeeModuleOperationRight.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridHeader.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleTypeTests.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Name of field 4 of dtsDetail. Other code reaches this column by index 4, so the field order
// built in CreateControl must keep it there.
constexpr const char *AllColumn = "OperationRight_All";

// Puts the row in the high bits and the column in the low 16 bits. For example, row 3 column 7
// gives (3<<16)|7 = 196615. fillGrid splits keys with >>16 and &0xFFFF, so columns must stay below
// 65536.
qint64 cellKey(int row, int column)
{
    return (qint64(row) << 16) | qint64(column);
}

// A missing column (index -1) or a null cell reads as false. In a non-bool field, any nonzero
// integer counts as true.
bool boolOf(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return false;
    if (rows.kind(column) == FieldKind::Bool)
        return rows.boolValue(row, column);
    return rows.integerValue(row, column) != 0;
}

// Writes in the field's own kind, so an integer flag column gets 1 or 0 rather than a bool.
void setFlag(DataSet &rows, int row, int column, bool value)
{
    if (rows.kind(column) == FieldKind::Bool)
        rows.setBool(row, column, value);
    else
        rows.setValue(row, column, value ? 1 : 0);
}

// For example, operation 5 gives "OperationRight_5". fillGrid and Save find grid columns from
// server OperationNo values through this name.
QString operationColumn(int operationNo)
{
    return QStringLiteral("OperationRight_") + QString::number(operationNo);
}

// Uses the literal name when no "frmModule" module is registered. Either name goes through
// TranslateText.
QString moduleListName()
{
    const TModuleClass *m = GetModuleByCode(u"frmModule");
    return TranslateText(m ? m->ModuleName : QStringLiteral("模块"));
}

}

// The three module lookups may come back null. loadRows, Save and the title text check for that
// before use.
TEmployeeModuleOperationRightClass::TEmployeeModuleOperationRightClass(TfrmBase *form)
    : QObject(form)
    , Form1(form)
{
    MPOperation = GetModuleByCode(u"frmOperation");
    MP_EmployeeModuleRight = GetModuleByCode(u"frmEmployeeModuleRight");
    MP = GetModuleByCode(u"frmEmployeeModuleOperationRight");
}

// The server-side form of the filter that ChooseEmployee applies to the cached employee rows.
QString TEmployeeModuleOperationRightClass::EmployeeChoiceCondition()
{
    return QStringLiteral("(SystemFlag is null or SystemFlag=0) and CanLoginSystem=1");
}

int TEmployeeModuleOperationRightClass::ChooseEmployee(QWidget *parent)
{
    const TModuleClass *employees = GetModuleByCode(u"frmEmployee");
    // With no employee module or no cached table, there is nothing to offer, so the result is 0.
    const cache::BaseDataTable *table = employees ? cache::baseDataLibrary().GetModuleTable(employees->ModuleNo, true) : nullptr;
    if (!table)
        return 0;
    const DataSet &rows = table->dataSet();
    const int key = rows.fieldIndex(employees->PrimaryKeyField);
    const int code = rows.fieldIndex(employees->PrimaryCodeField);
    const int name = rows.fieldIndex(employees->PrimaryNameField);
    const int system = rows.fieldIndex(u"SystemFlag");
    const int login = rows.fieldIndex(u"CanLoginSystem");
    QStringList items;
    QList<int> numbers;
    // Without a key column the loop never runs, items stay empty and the result is 0.
    for (int row = 0; key >= 0 && row < rows.rowCount(); ++row) {
        // A null SystemFlag reads as false, so the row is kept. A null CanLoginSystem also reads
        // as false, so that row is skipped.
        if (boolOf(rows, row, system) || !boolOf(rows, row, login))
            continue;
        // Each entry reads "code | name". A missing code or name column leaves that side blank.
        items.append((code >= 0 ? rows.displayText(row, code) : QString()) + QStringLiteral(" | ")
                     + (name >= 0 ? rows.displayText(row, name) : QString()));
        numbers.append(int(rows.integerValue(row, key)));
    }
    if (items.isEmpty())
        return 0;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, TranslateText(employees->ModuleName), TranslateText(employees->ModuleName),
                                                 items, 0, false, &ok);
    // numbers runs parallel to items, so the index of the chosen text gives the employee number.
    // Cancel gives 0.
    return ok ? numbers.value(int(items.indexOf(chosen)), 0) : 0;
}

void TEmployeeModuleOperationRightClass::CreateControl()
{
    auto *layout = new QVBoxLayout(Form1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlMain = new QWidget(Form1);
    pnlMain->setFixedHeight(44);
    auto *top = new QHBoxLayout(pnlMain);
    top->addStretch();
    lblTitle = new QLabel(pnlMain);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFixedSize(480, 40);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    lblTitle->setFont(titleFont);
    top->addWidget(lblTitle);
    btnSave = new QPushButton(TfrmBaseImage::instance().icon(12), TranslateText("保存") + QStringLiteral(" (F6)"), pnlMain);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnPaste = new QPushButton(TfrmBaseImage::instance().icon(68),
                               TranslateText("粘贴") + QStringLiteral("【") + TranslateText("权限") + QStringLiteral("】 (F7)"), pnlMain);
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    top->addWidget(btnSave);
    top->addWidget(btnPaste);
    top->addStretch();
    layout->addWidget(pnlMain);
    Form1->addComponent(btnSave);
    Form1->addComponent(btnPaste);

    // Columns: module, group, name, may open, all operations, one per operation.
    QList<FieldDef> fields;
    // Field indices are fixed: 0 ModuleNo, 1 group, 2 name, 3 EnabledFlag, 4 all, 5 onward
    // operations. The rest of the file indexes by these numbers.
    fields.append(FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32, FieldHidden | FieldKey));
    fields.append(FieldDef::make(QStringLiteral("ModuleGroupName"), FieldKind::Text, FieldReadOnly));
    fields.append(FieldDef::make(QStringLiteral("ModuleName"), FieldKind::Text, FieldReadOnly));
    fields.append(FieldDef::make(QStringLiteral("EnabledFlag"), FieldKind::Bool));
    fields.append(FieldDef::make(QString::fromLatin1(AllColumn), FieldKind::Bool));
    QStringList operationTitles;
    // Operation columns follow the row order of the cached "frmOperation" table, and
    // m_operationNos keeps the same order. Without that table the grid has no operation columns.
    if (const DataSet *operations = cache::systemDataCache().systemDataSet(u"frmOperation")) {
        const int no = operations->fieldIndex(u"OperationNo");
        const int name = operations->fieldIndex(MPOperation ? MPOperation->PrimaryNameField : QStringLiteral("OperationName"));
        for (int row = 0; no >= 0 && row < operations->rowCount(); ++row) {
            const int number = int(operations->integerValue(row, no));
            m_operationNos.append(number);
            fields.append(FieldDef::make(operationColumn(number), FieldKind::Bool));
            // When there is no name column, the operation number serves as the title.
            operationTitles.append(name >= 0 ? TranslateText(operations->displayText(row, name)) : QString::number(number));
        }
    }
    dtsDetail = DataSet(fields);

    dbgRight = new TDBGrid(Form1);
    dbgRight->setObjectName(QStringLiteral("dbgRight"));
    dbgRight->setDataSet(&dtsDetail);
    const QString moduleList = moduleListName();
    const QString operationList = TranslateText(MPOperation ? MPOperation->ModuleName : QStringLiteral("操作"));
    // Titles are "upper|lower". The widths below use only the part after the last "|". The hidden
    // key column gets no title.
    dbgRight->setColumnTitle(1, moduleList + QStringLiteral("|") + TranslateText("模块组"));
    dbgRight->setColumnTitle(2, moduleList + QStringLiteral("|") + TranslateText("模块"));
    dbgRight->setColumnTitle(3, moduleList + QStringLiteral("|") + TranslateText("允许"));
    dbgRight->setColumnTitle(4, operationList + QStringLiteral("|") + TranslateText("全选"));
    for (int i = 0; i < operationTitles.size(); ++i)
        dbgRight->setColumnTitle(5 + i, operationList + QStringLiteral("|") + operationTitles.at(i));
    dbgRight->setSearchBarVisible(true);
    layout->addWidget(dbgRight, 1);
    QHeaderView *header = dbgRight->horizontalHeader();
    // gridColumn turns a field index into the header's column, because the hidden key field means
    // the two numberings can differ.
    header->resizeSection(dbgRight->gridColumn(1), 200);
    header->resizeSection(dbgRight->gridColumn(2), 200);
    const QFontMetrics metrics(header->font());
    for (int c = 3; c < dtsDetail.fieldCount(); ++c) {
        const QString lower = dbgRight->columnTitle(dbgRight->gridColumn(c)).section(u'|', -1);
        // Width is the lower title's text width plus 32 pixels, which leaves room for the 16-pixel
        // check box. A 40-pixel title gives a 72-pixel column.
        header->resizeSection(dbgRight->gridColumn(c), metrics.horizontalAdvance(lower) + 16 + 16);
    }
    // Cells without a server row are painted grey, so the user can see they cannot be set.
    dbgRight->setCellStyleHook([this](const TDBGrid &, int row, int column, const QRect &, CellStyle &style) {
        if (isEmptyCell(row, column))
            style.background = QColor(0xE8, 0xE8, 0xE8);
    });

    // A check box over every check column sets that column in every row.
    for (int c = 3; c < dtsDetail.fieldCount(); ++c) {
        // One box per check column from field 3 to the end, so box i belongs to field 3+i, which
        // placeColumnBoxes relies on. Parenting to the viewport's parent lets the box sit over the
        // header.
        auto *box = new QCheckBox(dbgRight->viewport()->parentWidget());
        box->setObjectName(QStringLiteral("ckb_") + dtsDetail.field(c).name);
        box->setFixedSize(16, 16);
        const QString field = dtsDetail.field(c).name;
        connect(box, &QCheckBox::clicked, this, [this, field](bool checked) { setColumn(field, checked); });
        m_columnBoxes.append(box);
    }
    connect(header, &QHeaderView::sectionResized, this, &TEmployeeModuleOperationRightClass::placeColumnBoxes);
    connect(header, &QHeaderView::geometriesChanged, this, &TEmployeeModuleOperationRightClass::placeColumnBoxes);
    // The deferred call runs after the layout has given the header its geometry. Before that,
    // section positions are not final.
    QTimer::singleShot(0, this, &TEmployeeModuleOperationRightClass::placeColumnBoxes);

    // Model coordinates are mapped back to data-set rows and fields through sourceRow and
    // fieldColumn before cellChanged sees them.
    connect(dbgRight->dataSetModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                for (int r = from.row(); r <= to.row(); ++r) {
                    for (int c = from.column(); c <= to.column(); ++c)
                        cellChanged(dbgRight->sourceRow(r), dbgRight->fieldColumn(c));
                }
            });
    // The window closes only when Save reports success; a failed save keeps the edits on screen.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            Form1->close();
    });
    connect(btnPaste, &QPushButton::clicked, this, [this] {
        // A cancelled choice gives 0 and pastes nothing.
        if (const int other = ChooseEmployee(Form1); other > 0)
            PasteRights(other);
    });
}

void TEmployeeModuleOperationRightClass::placeColumnBoxes()
{
    QHeaderView *header = dbgRight->horizontalHeader();
    for (int i = 0; i < m_columnBoxes.size(); ++i) {
        const int grid = dbgRight->gridColumn(3 + i);
        // Centres the 16-pixel box on its section: position 100 with width 72 gives x = 100 + 36 -
        // 8 = 128. A section scrolled off to the left gives a negative x and hides the box.
        const int x = header->sectionViewportPosition(grid) + header->sectionSize(grid) / 2 - 8;
        QCheckBox *box = m_columnBoxes.at(i);
        box->move(dbgRight->viewport()->x() + x, header->y() + 2);
        box->setVisible(x >= 0);
        // Keeps the box above the header, which is repainted under it.
        box->raise();
    }
}

bool TEmployeeModuleOperationRightClass::isEmptyCell(int row, int column) const
{
    return m_emptyCells.contains(cellKey(row, column));
}

// Reads the module-right and operation-right rows of one employee with the condition "EmployeeNo="
// plus the number, for example "EmployeeNo=42". decodePacket returns error text and is empty on
// success. A null reply or any decode error fails the whole load.
bool TEmployeeModuleOperationRightClass::loadRows(int employeeNo, DataSet &moduleRights, DataSet &operationRights) const
{
    if (!MP_EmployeeModuleRight || !MP)
        return false;
    const QString condition = QStringLiteral("EmployeeNo=") + QString::number(employeeNo);
    const QByteArray modules = remote::InterfaceGetModuleSqlData(MP_EmployeeModuleRight->ModuleNo, 1, condition, QString());
    if (modules.isNull() || !decodePacket(modules, moduleRights).isEmpty())
        return false;
    const QByteArray operations = remote::InterfaceGetModuleSqlData(MP->ModuleNo, 1, condition, QString());
    if (operations.isNull() || !decodePacket(operations, operationRights).isEmpty())
        return false;
    return true;
}

void TEmployeeModuleOperationRightClass::buildGridRows()
{
    // m_filling stops the writes below from reaching cellChanged through dataChanged.
    m_filling = true;
    dtsDetail.clearRows();
    m_rowOfModule.clear();
    const int moduleColumn = dtsEmployeeModuleRight.fieldIndex(u"ModuleNo");
    const LoginState &login = loginState();
    for (int row = 0; moduleColumn >= 0 && row < dtsEmployeeModuleRight.rowCount(); ++row) {
        const int moduleNo = int(dtsEmployeeModuleRight.integerValue(row, moduleColumn));
        const TModuleClass *module = GetModuleByNo(moduleNo);
        // Skips unknown modules, map modules and repeated module numbers, so each module has
        // exactly one grid row and m_rowOfModule stays one-to-one.
        if (!module || isMapModule(*module) || m_rowOfModule.contains(moduleNo))
            continue;
        // Colour and size modules are hidden when the edition turns that goods feature off.
        if ((!login.GoodsColorEnabled && isColorModule(*module)) || (!login.GoodsSizeEnabled && isSizeModule(*module)))
            continue;
        const int r = dtsDetail.appendRow();
        dtsDetail.setInt32(r, 0, moduleNo);
        // The group is the module numbered by rounding down to hundreds, then to thousands. For
        // module 1234, that is 1200, else 1000.
        const TModuleClass *group = GetModuleByNo(moduleNo / 100 * 100);
        if (!group)
            group = GetModuleByNo(moduleNo / 1000 * 1000);
        dtsDetail.setText(r, 1, group ? TranslateText(group->ModuleName) : QString());
        dtsDetail.setText(r, 2, TranslateText(module->ModuleName));
        // The all-operations column starts false and is never an empty cell.
        dtsDetail.setBool(r, 4, false);
        m_rowOfModule.insert(moduleNo, r);
    }
    // Every right starts empty until a row of the server fills it.
    m_emptyCells.clear();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        m_emptyCells.insert(cellKey(r, 3));
        for (int c = 5; c < dtsDetail.fieldCount(); ++c)
            m_emptyCells.insert(cellKey(r, c));
    }
    m_filling = false;
}

// Copies flags from server rows into the grid by module and operation number. Rows for modules or
// operations without a grid row or column are ignored.
void TEmployeeModuleOperationRightClass::fillGrid(const DataSet &moduleRights, const DataSet &operationRights,
                                                  bool keepMissing)
{
    m_filling = true;
    const int mModule = moduleRights.fieldIndex(u"ModuleNo");
    const int mFlag = moduleRights.fieldIndex(u"EnabledFlag");
    for (int row = 0; mModule >= 0 && row < moduleRights.rowCount(); ++row) {
        const int r = m_rowOfModule.value(int(moduleRights.integerValue(row, mModule)), -1);
        // With keepMissing (paste), a cell that is empty for the edited employee stays empty, so
        // another employee's rights never create a right here. Cells the source rows lack keep
        // their current values.
        if (r < 0 || (keepMissing && isEmptyCell(r, 3)))
            continue;
        dtsDetail.setBool(r, 3, boolOf(moduleRights, row, mFlag));
        m_emptyCells.remove(cellKey(r, 3));
    }
    const int oModule = operationRights.fieldIndex(u"ModuleNo");
    const int oOperation = operationRights.fieldIndex(u"OperationNo");
    const int oFlag = operationRights.fieldIndex(u"EnabledFlag");
    for (int row = 0; oModule >= 0 && oOperation >= 0 && row < operationRights.rowCount(); ++row) {
        const int r = m_rowOfModule.value(int(operationRights.integerValue(row, oModule)), -1);
        const int c = dtsDetail.fieldIndex(operationColumn(int(operationRights.integerValue(row, oOperation))));
        if (r < 0 || c < 0 || (keepMissing && isEmptyCell(r, c)))
            continue;
        dtsDetail.setBool(r, c, boolOf(operationRights, row, oFlag));
        m_emptyCells.remove(cellKey(r, c));
    }
    // Re-nulls every cell still empty. This undoes any value set there, including one from an
    // earlier edit.
    for (const qint64 key : std::as_const(m_emptyCells))
        dtsDetail.setNull(int(key >> 16), int(key & 0xFFFF));
    m_filling = false;
    dbgRight->refresh();
}

bool TEmployeeModuleOperationRightClass::LoadData(const QString &strKeyFieldValue)
{
    bool ok = false;
    // A blank, non-numeric or non-positive key makes the user choose the employee.
    int employeeNo = strKeyFieldValue.trimmed().toInt(&ok);
    if (!ok || employeeNo <= 0)
        employeeNo = ChooseEmployee(Form1);
    if (employeeNo <= 0)
        return false;
    EmployeeNo = employeeNo;
    QString name = QString::number(employeeNo);
    // The title shows the employee's name when the cached employee table has it, else the number.
    if (const TModuleClass *employees = GetModuleByCode(u"frmEmployee")) {
        if (const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(employees->ModuleNo)) {
            const int row = table->findRecord(QString::number(employeeNo));
            const int column = table->dataSet().fieldIndex(employees->PrimaryNameField);
            if (row >= 0 && column >= 0)
                name = table->dataSet().displayText(row, column);
        }
    }
    lblTitle->setText(QStringLiteral("【") + name + QStringLiteral("】") + TranslateText(MP ? MP->ModuleName : QString()));
    // Both server calls run before loadRows, so the rows read afterwards reflect them.
    remote::ServerInsertEmployeeModuleRight(employeeNo);
    remote::ServerInsertEmployeeModuleOperationRight(employeeNo);
    // A failed read leaves an empty grid but returns true, so the window stays open.
    if (!loadRows(employeeNo, dtsEmployeeModuleRight, dtsEmployeeModuleOperationRight)) {
        dtsDetail.clearRows();
        dbgRight->refresh();
        return true;
    }
    // Change logging starts only after the load, so only Save's later setFlag writes are logged
    // and sent.
    dtsEmployeeModuleRight.setLogChanges(true);
    dtsEmployeeModuleOperationRight.setLogChanges(true);
    buildGridRows();
    fillGrid(dtsEmployeeModuleRight, dtsEmployeeModuleOperationRight, false);
    // Nothing has changed yet, so saving is disabled until an edit, a column check or a paste.
    btnSave->setEnabled(false);
    return true;
}

bool TEmployeeModuleOperationRightClass::PasteRights(int otherEmployeeNo)
{
    // The other employee's rows go into local sets. The edited employee's data sets change only
    // when Save copies the grid into them.
    DataSet modules;
    DataSet operations;
    if (!loadRows(otherEmployeeNo, modules, operations))
        return false;
    fillGrid(modules, operations, true);
    btnSave->setEnabled(true);
    return true;
}

void TEmployeeModuleOperationRightClass::setColumn(const QString &fieldName, bool value)
{
    const int column = dtsDetail.fieldIndex(fieldName);
    if (column < 0)
        return;
    for (int row = 0; row < dtsDetail.rowCount(); ++row) {
        // Empty cells are skipped, so a column check never fills a right without a server row.
        if (isEmptyCell(row, column))
            continue;
        dtsDetail.setBool(row, column, value);
        // Checking the all-operations column also sets every operation cell of each row.
        if (column == 4)
            setRowOperations(row, value);
    }
    btnSave->setEnabled(true);
    dbgRight->refresh();
}

void TEmployeeModuleOperationRightClass::setRowOperations(int row, bool value)
{
    for (int c = 5; c < dtsDetail.fieldCount(); ++c) {
        if (!isEmptyCell(row, c))
            dtsDetail.setBool(row, c, value);
    }
}

void TEmployeeModuleOperationRightClass::cellChanged(int row, int column)
{
    // Fields below 3 are the hidden key and the read-only names.
    if (m_filling || row < 0 || column < 3)
        return;
    if (isEmptyCell(row, column)) {
        // A right without a row on the server is never set.
        dtsDetail.setNull(row, column);
        QTimer::singleShot(0, dbgRight, &TDBGrid::refresh);
        return;
    }
    if (column == 4) {
        // A null all-operations cell counts as unchecked.
        setRowOperations(row, !dtsDetail.isNull(row, 4) && dtsDetail.boolValue(row, 4));
        QTimer::singleShot(0, dbgRight, &TDBGrid::refresh);
    }
    btnSave->setEnabled(true);
}

bool TEmployeeModuleOperationRightClass::Save()
{
    // Module rights: the grid's value; maps follow the modules placed on them.
    auto gridEnabled = [this](int moduleNo) -> std::optional<bool> {
        const int r = m_rowOfModule.value(moduleNo, -1);
        if (r < 0 || isEmptyCell(r, 3))
            return std::nullopt;
        return dtsDetail.boolValue(r, 3);
    };
    QHash<int, bool> mapValues;
    if (const DataSet *items = cache::systemDataCache().systemDataSet(u"frmModuleMapDetail")) {
        const int map = items->fieldIndex(u"ModuleNo");
        const int sub = items->fieldIndex(u"SubModuleNo");
        // Maps on maps take the value of the maps below them: a few rounds settle every level.
        for (int round = 0; round < 4 && map >= 0 && sub >= 0; ++round) {
            QHash<int, bool> next;
            for (int row = 0; row < items->rowCount(); ++row) {
                const int mapNo = int(items->integerValue(row, map));
                // A null SubModuleNo reads as module 0.
                const int subNo = items->isNull(row, sub) ? 0 : int(items->integerValue(row, sub));
                bool enabled = gridEnabled(subNo).value_or(false) || mapValues.value(subNo, false);
                // A map whose items are all disabled becomes false, so its right is switched off
                // on save.
                next[mapNo] = next.value(mapNo, false) || enabled;
            }
            mapValues = next;
        }
    }
    const int rModule = dtsEmployeeModuleRight.fieldIndex(u"ModuleNo");
    const int rFlag = dtsEmployeeModuleRight.fieldIndex(u"EnabledFlag");
    for (int row = 0; rModule >= 0 && rFlag >= 0 && row < dtsEmployeeModuleRight.rowCount(); ++row) {
        const int moduleNo = int(dtsEmployeeModuleRight.integerValue(row, rModule));
        std::optional<bool> value = gridEnabled(moduleNo);
        if (!value) {
            const TModuleClass *module = GetModuleByNo(moduleNo);
            if (module && isMapModule(*module) && mapValues.contains(moduleNo))
                value = mapValues.value(moduleNo);
        }
        // Writes only when the flag is null or differs, so the change log holds real changes only.
        // Modules without a grid value or map value keep their rows untouched.
        if (value && (dtsEmployeeModuleRight.isNull(row, rFlag) || boolOf(dtsEmployeeModuleRight, row, rFlag) != *value))
            setFlag(dtsEmployeeModuleRight, row, rFlag, *value);
    }
    const int oModule = dtsEmployeeModuleOperationRight.fieldIndex(u"ModuleNo");
    const int oOperation = dtsEmployeeModuleOperationRight.fieldIndex(u"OperationNo");
    const int oFlag = dtsEmployeeModuleOperationRight.fieldIndex(u"EnabledFlag");
    for (int row = 0; oModule >= 0 && oOperation >= 0 && oFlag >= 0 && row < dtsEmployeeModuleOperationRight.rowCount(); ++row) {
        const int r = m_rowOfModule.value(int(dtsEmployeeModuleOperationRight.integerValue(row, oModule)), -1);
        const int c = dtsDetail.fieldIndex(operationColumn(int(dtsEmployeeModuleOperationRight.integerValue(row, oOperation))));
        // Empty cells and rows for modules or operations outside the grid are left as read.
        if (r < 0 || c < 0 || isEmptyCell(r, c))
            continue;
        const bool value = dtsDetail.boolValue(r, c);
        if (dtsEmployeeModuleOperationRight.isNull(row, oFlag) || boolOf(dtsEmployeeModuleOperationRight, row, oFlag) != value)
            setFlag(dtsEmployeeModuleOperationRight, row, oFlag, value);
    }
    // Each table is one transaction on the server; a refused table keeps its changes here and the
    // window stays open, so nothing typed is lost.
    if (MP_EmployeeModuleRight && remote::InterfaceApplyUpdates(MP_EmployeeModuleRight->ModuleNo, 1, dtsEmployeeModuleRight) != 0)
        return false;
    // A nonzero result or a failed call status stops the save before the operation rights are
    // sent.
    if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok)
        return false;
    // Merging after each successful write means a retry after a later failure resends only the
    // other table.
    dtsEmployeeModuleRight.mergeChangeLog();
    if (MP && remote::InterfaceApplyUpdates(MP->ModuleNo, 1, dtsEmployeeModuleOperationRight) != 0)
        return false;
    if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok)
        return false;
    dtsEmployeeModuleOperationRight.mergeChangeLog();
    btnSave->setEnabled(false);
    return true;
}

TfrmEmployeeModuleOperationRight::TfrmEmployeeModuleOperationRight(QWidget *parent)
    : TfrmBase(parent)
{
}

TfrmEmployeeModuleOperationRight::~TfrmEmployeeModuleOperationRight() = default;

void TfrmEmployeeModuleOperationRight::InitForm()
{
    // The controller is created once, even if InitForm runs again.
    TfrmBase::InitForm();
    if (!EmployeeModuleOperationRight_Object) {
        EmployeeModuleOperationRight_Object = std::make_unique<TEmployeeModuleOperationRightClass>(this);
        // Detaching from the form's QObject ownership leaves the unique_ptr as the only owner, so
        // the controller is not deleted twice.
        EmployeeModuleOperationRight_Object->setParent(nullptr);
        EmployeeModuleOperationRight_Object->CreateControl();
    }
}

void TfrmEmployeeModuleOperationRight::AfterFormShow()
{
    TfrmBase::AfterFormShow();
    // Loads only while no employee has been set. The window closes when LoadData fails, such as
    // when the employee choice is cancelled.
    if (EmployeeModuleOperationRight_Object && EmployeeModuleOperationRight_Object->EmployeeNo == 0
        && !EmployeeModuleOperationRight_Object->LoadData(KeyFieldValue()))
        close();
}

void TfrmEmployeeModuleOperationRight::ReceiveKeyFieldValue(const QString &value)
{
    TfrmBase::ReceiveKeyFieldValue(value);
    bool ok = false;
    const int employeeNo = value.toInt(&ok);
    // Reloads only when a window that already has an employee receives a different number. The
    // first load is left to AfterFormShow.
    if (ok && EmployeeModuleOperationRight_Object && EmployeeModuleOperationRight_Object->EmployeeNo != employeeNo
        && EmployeeModuleOperationRight_Object->EmployeeNo != 0)
        EmployeeModuleOperationRight_Object->LoadData(value);
}

void RegisterRightsEditorClass()
{
    // Each request gets a new window; the factory passes no parent.
    RegisterFormClass(QStringLiteral("TfrmEmployeeModuleOperationRight"), [] { return new TfrmEmployeeModuleOperationRight; });
}

}
