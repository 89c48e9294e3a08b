#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessaro::office {

// Caps applied while a workbook package is opened and read. Every entry is inflated into memory,
// so the caps bound memory use: a package that would exceed them is refused with an error text.
struct ZipLimits
{
    qint64 maxEntries = 10000;
    qint64 maxEntrySize = 128ll << 20;   // inflated bytes of one entry
    qint64 maxTotalSize = 512ll << 20;   // inflated bytes of all entries read
    qint64 ratioFloor = 1ll << 20;       // entries smaller than this skip the ratio check
    double maxRatio = 200.0;             // inflated / compressed
};

// Read access to the entries of a zip package (a workbook). Entry names that could point
// outside the package (absolute, "..", backslashes, drive letters) make the package invalid.
class ZipPackage
{
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool openFile(const QString &path, QString *error, const ZipLimits &limits = {});
    bool openData(const QByteArray &data, QString *error, const ZipLimits &limits = {});

    QStringList names() const { return m_names; }
    bool contains(const QString &name) const { return m_index.contains(name); }
    // The inflated bytes of one entry; nullopt with an error text when it is missing, damaged or
    // over a cap.
    std::optional<QByteArray> read(const QString &name, QString *error);

    static bool isSafeEntryName(const QString &name);

private:
    bool finishOpen(QString *error);

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    ZipLimits m_limits;
    QStringList m_names;
    QHash<QString, qint64> m_index;
    qint64 m_totalRead = 0;
};

// Rewrites a package: a copy of `source` where the given entries are replaced or added and every
// other entry is carried over unchanged (its compressed bytes are copied as they are). The
// result is written to a temporary file in the target's folder and renamed over `target`.
bool patchPackage(const QString &source, const QString &target, const QHash<QString, QByteArray> &entries,
                  QString *error);

// Writes `data` to `target` atomically: a temporary file in the same folder, flushed to disk,
// then renamed over the target.
bool writeFileAtomic(const QString &target, const QByteArray &data, QString *error);
// A fresh temporary path next to `target`, for writers that need a file name of their own.
QString temporaryPathNextTo(const QString &target);
// fsync + rename; the temporary file is removed when the rename fails.
bool commitTemporary(const QString &temporary, const QString &target, QString *error);

}
