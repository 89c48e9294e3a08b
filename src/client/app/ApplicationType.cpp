/*
 * Finds this build's edition row in the cached "frmApplicationType" system table and copies its
 * name, goods flags, executable name and test database into the login state. InitApplicationType
 * reads the file and InitApplicationTypeFrom does the matching and copying.
 */
#include "client/app/ApplicationType.h"

#include "client/cache/SystemDataCache.h"
#include "core/data/DataSet.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

namespace tessaro {

namespace {

QString cell(const DataSet &rows, int row, const char *column)
{
    // A missing column or a null cell gives an empty string. Bool fields become "1" or "0", so
    // flag() reads bool and text columns alike.
    const int c = rows.fieldIndex(QString::fromLatin1(column));
    if (c < 0 || rows.isNull(row, c))
        return QString();
    return rows.kind(c) == FieldKind::Bool ? (rows.boolValue(row, c) ? QStringLiteral("1") : QStringLiteral("0"))
                                           : rows.text(row, c);
}

bool flag(const DataSet &rows, int row, const char *column)
{
    return TextToBool(cell(rows, row, column));
}

}

bool IsStandaloneToolApplicationType(const QString &applicationTypeCode)
{
    static const QStringList tools{QStringLiteral("FinanceTool"), QStringLiteral("WarehousePickingTool"),
                                   QStringLiteral("MaintenanceTool")};
    // Codes match ignoring case, so "financetool" counts as a tool.
    return tools.contains(applicationTypeCode, Qt::CaseInsensitive);
}

bool InitApplicationTypeFrom(const DataSet &rows, const QString &code, LoginState &state)
{
    const int codeColumn = rows.fieldIndex(u"ApplicationTypeCode");
    if (codeColumn < 0)
        return false;
    // The first row whose code matches wins. Null codes never match.
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.isNull(row, codeColumn) || rows.text(row, codeColumn).compare(code, Qt::CaseInsensitive) != 0)
            continue;
        // Stores the code as spelled in the table, not as passed in.
        state.BuildApplicationTypeCode = rows.text(row, codeColumn);
        state.ApplicationTypeName = cell(rows, row, "ApplicationTypeName");
        state.GoodsColorEnabled = flag(rows, row, "GoodsColorEnabled");
        state.GoodsSizeEnabled = flag(rows, row, "GoodsSizeEnabled");
        state.ShelfLifeEnabled = flag(rows, row, "ShelfLifeEnabled");
        state.GoodsColorOrSizeEnabled = state.GoodsColorEnabled || state.GoodsSizeEnabled;
        state.ExeFileName = cell(rows, row, "ExeFileName");
        state.DemoUserDatabaseName = cell(rows, row, "TestDatabase");
        return true;
    }
    return false;
}

bool InitApplicationType()
{
    // A local cache object over the system-data folder. readCacheFile returns error text, which is
    // empty on success.
    cache::SystemDataCache files(LocalFolders::instance().systemDataFolder());
    QByteArray packet;
    DataSet rows;
    if (!files.readCacheFile(u"frmApplicationType", packet, rows).isEmpty())
        return false;
    return InitApplicationTypeFrom(rows, QString::fromLatin1(BuildApplicationTypeCode), loginState());
}

}
