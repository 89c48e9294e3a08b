// The system-data reader (the authored *.sd files the server loads). The input is one data file
// read against the repository's schema, or (first byte odd) a schema file on its own. Every
// input is either loaded or refused with a file, a line and a message; nothing else may happen.

#include "FuzzCommon.h"

#include "core/systemdata/SystemDataFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessaro;
using namespace tessaro::systemdata;

namespace {

QByteArray g_schema;
QTemporaryDir *g_dir = nullptr;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzz::broken("cannot write the fuzz folder");
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QFile schema(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata/schema.sd"));
    if (!schema.open(QIODevice::ReadOnly))
        fuzz::broken("cannot read systemdata/schema.sd");
    g_schema = schema.readAll();
    // A folder in memory when the machine has one: the reader opens files by path.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tessaro-fuzz-XXXXXX")
                                                                   : QDir::tempPath() + QStringLiteral("/tessaro-fuzz-XXXXXX");
    g_dir = new QTemporaryDir(base);
    if (!g_dir->isValid())
        fuzz::broken("cannot make the fuzz folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1).toByteArray();
    const QDir dir(g_dir->path());
    const bool schemaOnly = data[0] & 1;
    writeFile(dir.filePath(QStringLiteral("schema.sd")), schemaOnly ? body : g_schema);
    if (schemaOnly)
        QFile::remove(dir.filePath(QStringLiteral("data.sd")));
    else
        writeFile(dir.filePath(QStringLiteral("data.sd")), body);

    SystemDataSet set;
    SystemDataError error;
    if (!SystemDataFiles::load(dir.path(), &set, &error)) {
        fuzz::require(!error.file.isEmpty() && !error.message.isEmpty(), "a refusal names the file and the problem");
    } else {
        for (const SystemDataTable &table : set.tables)
            for (const auto &row : table.rows)
                fuzz::require(row.size() == table.columns.size(), "every row has one value per column");
    }
    return 0;
}
