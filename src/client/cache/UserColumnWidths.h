#pragma once

#include "core/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessaro::cache {

// Grid column widths the user changed, per module field (ModuleNo, TableNo, FieldName), kept in
// the file "frmModuleField.UserDefinedParameter" of the software data folder: one dataset with
// the columns of the "frmModuleField" system data (only ModuleNo, TableNo, FieldName and
// ColumnWidth are filled), in the packet format of docs/packet-format.md. Loaded after the
// system data, saved when the main window closes (atomically; an error is ignored by callers).
class UserColumnWidths
{
public:
    // `file` empty: the process-wide local folders' file.
    explicit UserColumnWidths(const QString &file = QString());

    QString fileName() const { return m_file; }
    void setFileName(const QString &file) { m_file = file; }

    // Starts empty with the columns of `moduleFieldRows` (the "frmModuleField" dataset; when
    // null or lacking the four columns, just those four), then appends the rows of the file when
    // it exists, values copied by column name. Returns an empty text or why the file could not
    // be read (the widths then start empty).
    QString load(const DataSet *moduleFieldRows = nullptr);

    // The stored width, none when the field has no row.
    std::optional<int> width(int moduleNo, int tableNo, const QString &fieldName) const;
    // Records a width (a width of 0 or less is stored as 1); appends a row when missing.
    void setWidth(int moduleNo, int tableNo, const QString &fieldName, int width);

    struct GridColumn
    {
        QString fieldName;
        int width = 0;
        bool visible = true;
    };
    // Records every visible column of a grid that belongs to a field of the module table (a field
    // record of the installed module registry).
    void storeGridWidths(int moduleNo, int tableNo, const QList<GridColumn> &columns);

    // Writes the file (atomically); empty text or the reason.
    QString save() const;

    const DataSet &dataSet() const { return m_rows; }

private:
    static QString key(int moduleNo, int tableNo, const QString &fieldName);

    QString m_file;
    DataSet m_rows;
    QHash<QString, int> m_index;
    int m_moduleNo = -1, m_tableNo = -1, m_fieldName = -1, m_width = -1;
};

// The process-wide widths.
UserColumnWidths &userColumnWidths();

}
