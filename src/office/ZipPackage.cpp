/*
 * Opens a zip package from a file or from bytes, indexes its entry names, and inflates single
 * entries into memory under the caps of ZipLimits; it also writes whole files and patched packages
 * through a temporary file that is renamed over the target. openFile reads the file whole and
 * hands it to openData, which wraps the bytes in a libzip source and calls finishOpen to build the
 * name index that read consults. Bytes inflated by read add up in m_totalRead for the life of one
 * opened package. The writers share temporaryPathNextTo and commitTemporary, so each finished
 * result replaces its target in a single rename.
 */
#include "office/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro::office {

// Owns the libzip archive together with the bytes it reads from; the destructor body discards the
// archive before the data member is destroyed, so the archive never outlives its buffer.
struct ZipPackage::Handle
{
    zip_t *zip = nullptr;
    QByteArray data;  // the bytes behind an in-memory package
    ~Handle()
    {
        if (zip)
            zip_discard(zip);
    }
};

ZipPackage::ZipPackage() = default;
ZipPackage::~ZipPackage() = default;

// Rejects empty names, absolute paths, backslashes, NUL characters, drive prefixes such as "C:x"
// and any "." or ".." segment; "xl/../x" fails on its middle segment.
bool ZipPackage::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == u':')
        return false;
    for (const QString &part : name.split(u'/')) {
        if (part == u".." || part == u".")
            return false;
    }
    return true;
}

bool ZipPackage::openFile(const QString &path, QString *error, const ZipLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // Workbooks are small next to the caps; reading them whole keeps one code path.
    if (file.size() > limits.maxTotalSize) {
        *error = QStringLiteral("the file is larger than %1 bytes").arg(limits.maxTotalSize);
        return false;
    }
    return openData(file.readAll(), error, limits);
}

// Opening again replaces the previous handle and resets the index, names and read total, so the
// object reflects only its latest package.
bool ZipPackage::openData(const QByteArray &data, QString *error, const ZipLimits &limits)
{
    m_handle = std::make_unique<Handle>();
    m_handle->data = data;
    m_limits = limits;
    m_names.clear();
    m_index.clear();
    m_totalRead = 0;
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The buffer source points into m_handle->data rather than owning a copy (freep 0), which is
    // why the bytes are kept in the handle.
    zip_source_t *src = zip_source_buffer_create(m_handle->data.constData(), zip_uint64_t(m_handle->data.size()), 0, &zerr);
    if (!src) {
        *error = QStringLiteral("not a zip package");
        zip_error_fini(&zerr);
        return false;
    }
    m_handle->zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!m_handle->zip) {
        // When the open fails the source still belongs to the caller and is freed here; on success
        // the archive owns it.
        zip_source_free(src);
        *error = QStringLiteral("not a readable zip package: %1").arg(QString::fromUtf8(zip_error_strerror(&zerr)));
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    return finishOpen(error);
}

bool ZipPackage::finishOpen(QString *error)
{
    const zip_int64_t count = zip_get_num_entries(m_handle->zip, 0);
    if (count < 0 || count > m_limits.maxEntries) {
        *error = QStringLiteral("the package holds more than %1 entries").arg(m_limits.maxEntries);
        return false;
    }
    // The indices are libzip's and are kept even when folder entries are skipped, so m_index maps
    // a name to the index that zip_stat_index and zip_fopen_index expect, not to its position in
    // m_names.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(m_handle->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            *error = QStringLiteral("a package entry has no name");
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (name.endsWith(u'/'))
            continue;  // folder entries carry nothing
        if (!isSafeEntryName(name)) {
            *error = QStringLiteral("the package holds an entry with an unsafe name: %1").arg(name);
            return false;
        }
        // Duplicate names are refused, so a name never resolves to two different contents.
        if (m_index.contains(name)) {
            *error = QStringLiteral("the package holds the entry %1 twice").arg(name);
            return false;
        }
        m_index.insert(name, i);
        m_names << name;
    }
    return true;
}

std::optional<QByteArray> ZipPackage::read(const QString &name, QString *error)
{
    const auto it = m_index.constFind(name);
    if (!m_handle || it == m_index.constEnd()) {
        *error = QStringLiteral("the package has no entry %1").arg(name);
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_handle->zip, zip_uint64_t(*it), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = QStringLiteral("the entry %1 is damaged").arg(name);
        return std::nullopt;
    }
    // The caps are checked against the size declared in the header before anything is inflated;
    // the read loop below then checks the real size.
    const qint64 declared = qint64(st.size);
    if (declared < 0 || declared > m_limits.maxEntrySize) {
        *error = QStringLiteral("the entry %1 inflates to more than %2 bytes").arg(name).arg(m_limits.maxEntrySize);
        return std::nullopt;
    }
    // The total counts across every read on this package, so reading an entry twice counts it
    // twice: with the default 512 MiB cap, four reads of a 128 MiB entry use it up.
    if (m_totalRead + declared > m_limits.maxTotalSize) {
        *error = QStringLiteral("the package inflates to more than %1 bytes").arg(m_limits.maxTotalSize);
        return std::nullopt;
    }
    // Only entries larger than ratioFloor are checked. With the defaults, a 2 MiB entry compressed
    // to 5 KiB has a ratio near 410 and is refused, while a 512 KiB entry passes at any ratio. A
    // compressed size of zero counts as 1.
    if ((st.valid & ZIP_STAT_COMP_SIZE) && declared > m_limits.ratioFloor
        && double(declared) > m_limits.maxRatio * double(std::max<zip_uint64_t>(st.comp_size, 1))) {
        *error = QStringLiteral("the entry %1 is compressed beyond a plausible ratio").arg(name);
        return std::nullopt;
    }
    zip_file_t *file = zip_fopen_index(m_handle->zip, zip_uint64_t(*it), 0);
    if (!file) {
        *error = QStringLiteral("the entry %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(m_handle->zip)));
        return std::nullopt;
    }
    // Read one byte past the declared size so that a header that understates the data is caught.
    QByteArray out;
    out.resize(declared + 1);
    qint64 got = 0;
    while (got < out.size()) {
        const zip_int64_t n = zip_fread(file, out.data() + got, zip_uint64_t(out.size() - got));
        if (n < 0) {
            *error = QStringLiteral("the entry %1 is damaged: %2").arg(name, QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    const int closed = zip_fclose(file);
    // got exceeds declared when the data runs past the size in the header and falls short when the
    // data ends early; a non-zero zip_fclose reports a failed check of the entry.
    if (got != declared || closed != 0) {
        *error = QStringLiteral("the entry %1 is damaged (size or checksum)").arg(name);
        return std::nullopt;
    }
    out.resize(got);
    m_totalRead += got;
    return out;
}

// The name starts with a dot and ends in 16 zero-padded hex digits from a random 64-bit value; the
// file sits in the target's folder, so the final rename stays on one filesystem.
QString temporaryPathNextTo(const QString &target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                           .arg(info.fileName())
                                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0')));
}

bool commitTemporary(const QString &temporary, const QString &target, QString *error)
{
    const QByteArray tmp = QFile::encodeName(temporary);
    // The temporary file is reopened only to fsync it, so its bytes are on disk before the rename
    // makes them visible under the target name.
    const int fd = ::open(tmp.constData(), O_RDONLY);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (ok)
        ok = std::rename(tmp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        *error = QStringLiteral("cannot write %1").arg(target);
        QFile::remove(temporary);
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY);
    // A failure to open or sync the folder is ignored, because the rename has already replaced the
    // target and the result stays true.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool writeFileAtomic(const QString &target, const QByteArray &data, QString *error)
{
    const QString tmp = temporaryPathNextTo(target);
    QFile file(tmp);
    // Any failure to open the file, write every byte or flush removes the temporary file and
    // leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(target, file.errorString());
        file.close();
        QFile::remove(tmp);
        return false;
    }
    file.close();
    return commitTemporary(tmp, target, error);
}

bool patchPackage(const QString &source, const QString &target, const QHash<QString, QByteArray> &entries,
                  QString *error)
{
    const QString tmp = temporaryPathNextTo(target);
    if (!QFile::copy(source, tmp)) {
        *error = QStringLiteral("cannot write next to %1").arg(target);
        return false;
    }
    int zerr = 0;
    zip_t *zip = zip_open(QFile::encodeName(tmp).constData(), 0, &zerr);
    if (!zip) {
        *error = QStringLiteral("cannot reopen the package %1").arg(source);
        QFile::remove(tmp);
        return false;
    }
    bool ok = true;
    for (auto it = entries.constBegin(); ok && it != entries.constEnd(); ++it) {
        // The source keeps a pointer into the hash's bytes, which live until zip_close below.
        zip_source_t *src = zip_source_buffer(zip, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        // ZIP_FL_OVERWRITE replaces an existing entry of the same name, and a new name is added;
        // the name is stored as UTF-8.
        ok = src && zip_file_add(zip, it.key().toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
        // A source that zip_file_add refused still belongs to the caller, so it is freed here; the
        // loop stops at the first failure.
        if (src && !ok)
            zip_source_free(src);
    }
    // libzip writes the archive only in zip_close; if that or an earlier add failed, zip_discard
    // drops the archive without writing and the temporary file is deleted.
    if (!ok || zip_close(zip) != 0) {
        *error = QStringLiteral("cannot write the package: %1").arg(QString::fromUtf8(zip_strerror(zip)));
        zip_discard(zip);
        QFile::remove(tmp);
        return false;
    }
    return commitTemporary(tmp, target, error);
}

}
