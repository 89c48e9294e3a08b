/*
 * Holds per-field column widths in a dataset, plus a hash from a "module;table;field" key to the
 * row, so lookups need no scan. load rebuilds both from the system-data layout and the stored
 * file. setWidth and storeGridWidths change rows in memory only, and save writes the whole dataset
 * back, so any change made after the last save is not kept.
 */
#include "client/cache/UserColumnWidths.h"

#include "client/cache/DataSetUtilities.h"
#include "core/data/DataSetFile.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "client/app/LocalFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro::cache {

namespace {

bool hasColumn(const DataSet &d, const char *name, FieldKind kind)
{
    const int c = d.fieldIndex(QString::fromLatin1(name));
    return c >= 0 && d.kind(c) == kind;
}

QList<FieldDef> minimalFields()
{
    return {FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
            FieldDef::make(QStringLiteral("TableNo"), FieldKind::Int32),
            FieldDef::make(QStringLiteral("FieldName"), FieldKind::Text),
            FieldDef::make(QStringLiteral("ColumnWidth"), FieldKind::Int32)};
}

}

UserColumnWidths::UserColumnWidths(const QString &file)
    : m_file(file)
{
    m_rows = DataSet(minimalFields());
    // These positions follow the order of minimalFields, so width and setWidth work even before
    // any load.
    m_moduleNo = 0, m_tableNo = 1, m_fieldName = 2, m_width = 3;
}

QString UserColumnWidths::key(int moduleNo, int tableNo, const QString &fieldName)
{
    // For example, module 12, table 1 and field GoodsName give "12;1;GoodsName".
    return QString::number(moduleNo) + u';' + QString::number(tableNo) + u';' + fieldName;
}

QString UserColumnWidths::load(const DataSet *moduleFieldRows)
{
    if (m_file.isEmpty())
        m_file = LocalFolders::instance().userDefinedParameterFile();
    const bool usable = moduleFieldRows && hasColumn(*moduleFieldRows, "ModuleNo", FieldKind::Int32)
        && hasColumn(*moduleFieldRows, "TableNo", FieldKind::Int32)
        && hasColumn(*moduleFieldRows, "FieldName", FieldKind::Text)
        && hasColumn(*moduleFieldRows, "ColumnWidth", FieldKind::Int32);
    QList<FieldDef> fields = usable ? moduleFieldRows->fields() : minimalFields();
    for (FieldDef &f : fields)
        f.flags = 0;  // widths are written whatever the system data marks read-only or required
    m_rows = DataSet(fields);
    m_moduleNo = m_rows.fieldIndex(u"ModuleNo");
    m_tableNo = m_rows.fieldIndex(u"TableNo");
    m_fieldName = m_rows.fieldIndex(u"FieldName");
    m_width = m_rows.fieldIndex(u"ColumnWidth");
    // The old keys pointed at rows of the replaced dataset, so the index is rebuilt from scratch
    // below.
    m_index.clear();

    QString error;
    QFile file(m_file);
    if (file.exists()) {
        DataSet stored;
        if (!file.open(QIODevice::ReadOnly))
            error = m_file + QStringLiteral(": ") + file.errorString();
        else
            error = decodePacket(file.readAll(), stored);
        // A read or decode failure leaves the rows empty but keeps the columns, and the error is
        // still returned.
        if (error.isEmpty())
            copyRows(stored, m_rows);
    }
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        // Rows missing any key part can't be looked up and stay unindexed. For duplicate keys the
        // first row wins; later rows are kept but never read.
        if (m_rows.isNull(r, m_moduleNo) || m_rows.isNull(r, m_tableNo) || m_rows.isNull(r, m_fieldName))
            continue;
        const QString k = key(m_rows.int32Value(r, m_moduleNo), m_rows.int32Value(r, m_tableNo),
                              m_rows.text(r, m_fieldName));
        if (!m_index.contains(k))
            m_index.insert(k, r);
    }
    return error;
}

std::optional<int> UserColumnWidths::width(int moduleNo, int tableNo, const QString &fieldName) const
{
    const auto it = m_index.constFind(key(moduleNo, tableNo, fieldName));
    // A row whose width cell is null counts as having no stored width.
    if (it == m_index.constEnd() || m_rows.isNull(it.value(), m_width))
        return std::nullopt;
    return m_rows.int32Value(it.value(), m_width);
}

void UserColumnWidths::setWidth(int moduleNo, int tableNo, const QString &fieldName, int width)
{
    const QString k = key(moduleNo, tableNo, fieldName);
    int row = m_index.value(k, -1);
    if (row < 0) {
        row = m_rows.appendRow();
        m_rows.setInt32(row, m_moduleNo, moduleNo);
        m_rows.setInt32(row, m_tableNo, tableNo);
        m_rows.setText(row, m_fieldName, fieldName);
        m_index.insert(k, row);
    }
    // For example, a width of -5 or 0 is stored as 1; an existing row keeps its key cells and only
    // its width changes.
    m_rows.setInt32(row, m_width, width <= 0 ? 1 : width);
}

void UserColumnWidths::storeGridWidths(int moduleNo, int tableNo, const QList<GridColumn> &columns)
{
    for (const GridColumn &c : columns) {
        // Hidden columns, and names the installed registry does not know as fields of this table,
        // are left out, so grid-only columns add no rows.
        if (!c.visible || !GetModuleField(moduleNo, tableNo, c.fieldName))
            continue;
        setWidth(moduleNo, tableNo, c.fieldName, c.width);
    }
}

QString UserColumnWidths::save() const
{
    // Being const, save uses the default path without remembering it, and it creates the folder
    // first in case the folder does not exist yet.
    const QString file = m_file.isEmpty() ? LocalFolders::instance().userDefinedParameterFile() : m_file;
    QDir().mkpath(QFileInfo(file).absolutePath());
    return writeDataSetFile(file, m_rows);
}

UserColumnWidths &userColumnWidths()
{
    static UserColumnWidths widths;
    return widths;
}

}
