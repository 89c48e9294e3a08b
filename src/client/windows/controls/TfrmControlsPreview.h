#pragma once

#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

#include <QString>

namespace tessaro {

class TDataSource;
class TDBGrid;

// A look at the controls generated for one module: its search panel, the edit panel of its master
// table bound to a sample record, and a grid of its detail table (documents) or of its master
// table (other modules) with sample rows. Used for pictures of the generated windows without a
// server (tessaro --screenshot FILE --controls MODULECODE) and for checking new field records.
class TfrmControlsPreview : public TfrmBase
{
    Q_OBJECT
public:
    // The module must be in the installed module registry.
    explicit TfrmControlsPreview(const QString &moduleCode, QWidget *parent = nullptr);
    ~TfrmControlsPreview() override;

    QWidget *searchPanel() const { return m_search; }
    QWidget *editPanel() const { return m_edit; }
    TDBGrid *grid() const { return m_grid; }

    void RearrangeSearchPanel(QWidget *panel) override;

private:
    QWidget *m_search = nullptr;
    QWidget *m_edit = nullptr;
    TDBGrid *m_grid = nullptr;
    TDataSource *m_source = nullptr;
    DataSet m_master;
    DataSet m_gridRows;
};

// A dataset with one column per field record of a module table (text for fields without a data
// type) and `rows` sample rows: captions with a number for texts, growing numbers, days before
// `today`, alternating flags.
DataSet SampleDataSetOfModule(int moduleNo, int tableNo, int rows, QDate today);

// Writes the picture of a module's generated controls to `file` (PNG), with the installed module
// registry. Returns 0 when written, 1 when the file could not be written, 2 for an unknown module
// (`error` says why).
int RenderControlsPreview(const QString &file, const QString &moduleCode, QString *error = nullptr);

// The command-line picture (tessaro --screenshot FILE --controls MODULECODE): installs the module
// metadata, from the server at host:port when a host is given (its system data, no login needed),
// else straight from the authored system-data folder (`systemDataFolder`, or the installation's),
// then RenderControlsPreview. Returns the exit code (2 also when no metadata could be had); a line
// on stderr says what went wrong, the file name goes to stdout.
int RunControlsScreenshot(const QString &file, const QString &moduleCode, const QString &host = QString(),
                          int port = 0, const QString &systemDataFolder = QString());

}
