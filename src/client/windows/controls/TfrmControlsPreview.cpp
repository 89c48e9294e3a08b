/*
 * Builds a window that shows one module's search panel, an edit panel of its master table bound to
 * one generated sample row, and a grid filled with sample rows, and renders that window to a PNG.
 * SampleDataSetOfModule makes one column per distinct dataset field name and fills each value by
 * column kind. RenderControlsPreview changes the global login state and the referenced-row source
 * for the time of the picture. It builds and shows the window, grabs it, and then restores both.
 * RunControlsScreenshot first installs module metadata, from a server's system data or from a
 * local folder, then the registry-based module lookup, and then renders.
 */
#include "client/windows/controls/TfrmControlsPreview.h"

#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/SystemDataFolder.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/dates/DateEditRange.h"
#include "client/windows/gallery/Screenshot.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/DateTimeValue.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ModuleQueryHooks.h"
#include "client/app/LoginState.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// This is the window width; the panels are 16 pixels narrower, matching the 8-pixel layout margins
// on each side.
constexpr int PreviewWidth = 1120;

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}

DataSet SampleDataSetOfModule(int moduleNo, int tableNo, int rows, QDate today)
{
    // Without an installed registry the dataset has no columns, but the rows are still appended.
    const ModuleRegistry *registry = CurrentModuleRegistry();
    QList<FieldDef> fields;
    QList<const TModuleFieldClass *> records;
    if (registry) {
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, tableNo)) {
            const QString name = DatasetFieldName(f->FieldName);
            // Empty names and case-insensitive duplicates are skipped, so the first record of a
            // name wins and records[c] always lines up with column c.
            if (name.isEmpty() || std::any_of(fields.begin(), fields.end(), [&](const FieldDef &d) {
                    return d.name.compare(name, Qt::CaseInsensitive) == 0;
                }))
                continue;
            const auto def = FieldDef::fromSqlType(name, f->FieldDataTypeCode);
            // When fromSqlType gives no definition, the column falls back to text.
            fields << (def ? *def : FieldDef::make(name, FieldKind::Text));
            records << f;
        }
    }
    DataSet ds(fields);
    for (int r = 0; r < rows; ++r) {
        const int row = ds.appendRow();
        for (int c = 0; c < fields.size(); ++c) {
            const TModuleFieldClass *f = records[c];
            switch (ds.kind(c)) {
            // Worked values: an Int column c=3 in row r=0 gets 10+3=13; a Float column c=6 gets
            // "13.50"; a DateTime column c=2 in row r=1 is 3+2=5 days before today at 09:30; even
            // rows are true.
            case FieldKind::Bool: ds.setBool(row, c, r % 2 == 0); break;
            case FieldKind::Int32:
            case FieldKind::Int64: ds.setValue(row, c, (r + 1) * 10 + c % 7); break;
            case FieldKind::Currency:
            case FieldKind::Float64: ds.setValue(row, c, QString::number((r + 1) * 12.5 + c % 5, 'f', 2)); break;
            case FieldKind::DateTime:
                ds.setDateTimeMs(row, c, *DateTimeValue::fromDate(today.addDays(-3 * r - c % 5), QTime(9, 30)));
                break;
            case FieldKind::Text:
                // Image and password fields stay empty; other texts are the translated last
                // '|'-separated part of the caption plus the 1-based row number, e.g. "A|B" in row
                // 0 gives the translation of "B" followed by "1".
                if (f->ControlTypeCode != ControlTypeCode::Image && f->ControlTypeCode != ControlTypeCode::PasswordText)
                    ds.setText(row, c, TranslateText(f->FieldCaption.section(u'|', -1)) + QString::number(r + 1));
                break;
            // Blob columns are left unset.
            case FieldKind::Blob: break;
            }
        }
    }
    return ds;
}

TfrmControlsPreview::TfrmControlsPreview(const QString &moduleCode, QWidget *parent)
    : TfrmBase(parent)
{
    // The object name is set even for an unknown module; the constructor then returns early,
    // leaving the panels, grid and source null.
    setObjectName(moduleCode);
    const TModuleClass *module = GetModuleByCode(moduleCode);
    if (!module)
        return;
    MP = ModuleInfo{module->ModuleNo, module->ModuleCode, module->ModuleName, module->ModuleTypeCode,
                    module->ImageIndex, module->RightControlEnabled};
    setWindowTitle(TranslateText(module->ModuleName) + QStringLiteral(" — ") + module->ModuleCode);
    setAutoFillBackground(true);
    // Sample dates count back from this reference day, not from the system clock.
    const QDate today = DateRangeReference().date();
    // Order-type modules count as documents: the grid then shows table 2 and gets column hot keys.
    const bool document = module->ModuleTypeCode == ModuleTypeCode::Order;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(sectionTitle(windowTitle(), this));

    m_search = new QFrame(this);
    static_cast<QFrame *>(m_search)->setFrameShape(QFrame::StyledPanel);
    m_search->resize(PreviewWidth - 16, 200);
    layout->addWidget(m_search);
    FieldControlsOptions search;
    search.form = this;
    search.moduleNo = module->ModuleNo;
    // The search inputs get this name prefix, while the edit options set none.
    search.prefix = QStringLiteral("_Search_");
    CreateSearchControls(m_search, search);

    m_master = SampleDataSetOfModule(module->ModuleNo, 1, 1, today);
    m_source = new TDataSource(this);
    // The source points at the member m_master, which lives as long as the window and therefore as
    // long as the source.
    m_source->setDataSet(&m_master, 0);
    m_edit = new QFrame(this);
    static_cast<QFrame *>(m_edit)->setFrameShape(QFrame::StyledPanel);
    m_edit->resize(PreviewWidth - 16, 100);
    FieldControlsOptions edit;
    edit.form = this;
    edit.moduleNo = module->ModuleNo;
    edit.source = m_source;
    edit.flow = false;
    edit.widthUnits = 2;
    layout->addWidget(m_edit);
    // The panel height is set from the field count and input width before the controls are created
    // on it.
    ApplyEditPanelHeight(m_edit, CountPanelFields(edit), edit.inputWidth());
    CreateFieldControls(m_edit, edit);

    const int gridTable = document ? 2 : 1;
    m_gridRows = SampleDataSetOfModule(module->ModuleNo, gridTable, 4, today);
    m_grid = new TDBGrid(this);
    m_grid->setDataSet(&m_gridRows);
    SetupModuleGrid(m_grid, module->ModuleNo, gridTable, document);
    if (document)
        AssignGridColumnHotKeys(m_grid, *module);
    m_grid->setMinimumHeight(230);
    layout->addWidget(m_grid, 1);
    // The height is both panels plus 300 for the title line and the grid.
    resize(PreviewWidth, m_search->height() + m_edit->height() + 300);
}

TfrmControlsPreview::~TfrmControlsPreview() = default;

void TfrmControlsPreview::RearrangeSearchPanel(QWidget *panel)
{
    // The qualified name is needed: unqualified, the call would resolve to this member and
    // recurse.
    tessaro::RearrangeSearchPanel(panel);
}

int RenderControlsPreview(const QString &file, const QString &moduleCode, QString *error)
{
    if (!GetModuleByCode(moduleCode)) {
        if (error)
            *error = QStringLiteral("no module ") + moduleCode;
        return 2;
    }
    // The picture shows every field: an employee who may see finance fields. Referenced rows are
    // not loaded (no session): lists of referenced modules stay empty.
    LoginState &login = loginState();
    // A copy is taken so that the global login state is restored after the picture.
    const LoginState saved = login;
    login.EmployeeCanViewFinance = true;
    // The server time is set only when none is set: today's local date, hour and minute with
    // seconds dropped, tagged as UTC.
    if (!login.ServerDateTime.isValid())
        login.ServerDateTime = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour(), QTime::currentTime().minute()), Qt::UTC);
    setReferencedRowsSource([](int, bool) -> const DataSet * { return nullptr; });
    QApplication::setStyle(QStringLiteral("Fusion"));
    bool written = false;
    {
        TfrmControlsPreview preview(moduleCode);
        preview.show();
        // Processing events lets the shown window lay out and paint before it is grabbed.
        QApplication::processEvents();
        written = grabWidgetToPng(&preview, file);
    }
    // The restore runs before the write result is checked, so a failure also leaves the state as
    // it was before.
    setReferencedRowsSource({});
    login = saved;
    if (!written) {
        if (error)
            *error = QStringLiteral("cannot write ") + file;
        return 1;
    }
    return 0;
}

int RunControlsScreenshot(const QString &file, const QString &moduleCode, const QString &host, int port,
                          const QString &systemDataFolder)
{
    QTextStream err(stderr);
    // The temporary directory and the cache loaded into it are removed when the function returns.
    QTemporaryDir cacheFolder;
    if (!host.isEmpty()) {
        // A port of 0 or below uses the built-in port.
        remote::clientDataConnection().setServer(host, port > 0 ? port : remote::TfrmBaseClientDataConnection::BuiltInPortNo);
        cache::SystemDataCache cache(cacheFolder.path() + u'/');
        sql::ModuleQueryHooks hooks;
        const cache::SystemDataLoadReport report = cache.LoadSystemData(nullptr, &hooks);
        // The load fails when the report holds an error or when no registry was installed.
        if (!report.error.isEmpty() || !CurrentModuleRegistry()) {
            err << "tessaro: no module metadata from " << host << ": " << report.error << "\n";
            return 2;
        }
    } else {
        // An explicit folder wins over FindSystemDataFolder(); if neither gives a folder, there is
        // no registry and the exit code is 2.
        const QString folder = systemDataFolder.isEmpty() ? FindSystemDataFolder() : systemDataFolder;
        QString error;
        auto registry = folder.isEmpty() ? nullptr : BuildRegistryFromSystemDataFolder(folder, &error);
        if (!registry) {
            err << "tessaro: no system data folder" << (error.isEmpty() ? QString() : QStringLiteral(": ") + error) << "\n";
            return 2;
        }
        InstallModuleRegistry(std::move(registry));
    }
    // The lookup is installed for either source, so GetModuleByCode finds modules from the new
    // registry.
    InstallRegistryModuleLookup();
    QString error;
    const int code = RenderControlsPreview(file, moduleCode, &error);
    if (code != 0) {
        err << "tessaro: " << error << "\n";
        return code;
    }
    // Only on success is the file name printed, on stdout.
    QTextStream(stdout) << file << "\n";
    return 0;
}

}
