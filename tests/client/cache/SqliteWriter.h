#pragma once

// Another writer of an account set's database: statements run with the sqlite3 library straight
// on the file, as any other program on the server's machine would. The library is opened at run
// time, so this test program needs no link to it.

#include <QString>

#include <dlfcn.h>

namespace tessaro::test {

class SqliteWriter
{
public:
    explicit SqliteWriter(const QString &file)
    {
        m_lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!m_lib) {
            m_error = QString::fromLocal8Bit(dlerror());
            return;
        }
        open = reinterpret_cast<OpenFn>(dlsym(m_lib, "sqlite3_open_v2"));
        exec = reinterpret_cast<ExecFn>(dlsym(m_lib, "sqlite3_exec"));
        close = reinterpret_cast<CloseFn>(dlsym(m_lib, "sqlite3_close"));
        errmsg = reinterpret_cast<ErrFn>(dlsym(m_lib, "sqlite3_errmsg"));
        busy = reinterpret_cast<BusyFn>(dlsym(m_lib, "sqlite3_busy_timeout"));
        release = reinterpret_cast<FreeFn>(dlsym(m_lib, "sqlite3_free"));
        if (!open || !exec || !close || !errmsg || !busy || !release) {
            m_error = QStringLiteral("sqlite3 functions missing");
            return;
        }
        if (open(file.toUtf8().constData(), &m_db, 0x00000002 /* SQLITE_OPEN_READWRITE */, nullptr) != 0) {
            m_error = QString::fromUtf8(errmsg(m_db));
            return;
        }
        busy(m_db, 5000);
    }
    ~SqliteWriter()
    {
        if (m_db)
            close(m_db);
        if (m_lib)
            dlclose(m_lib);
    }
    SqliteWriter(const SqliteWriter &) = delete;
    SqliteWriter &operator=(const SqliteWriter &) = delete;

    // Empty text on success, else the error.
    QString run(const QString &sql)
    {
        if (!m_error.isEmpty())
            return m_error;
        char *message = nullptr;
        if (exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != 0) {
            const QString e = QString::fromUtf8(message ? message : "sqlite3_exec failed");
            release(message);
            return e;
        }
        return QString();
    }

private:
    using OpenFn = int (*)(const char *, void **, int, const char *);
    using ExecFn = int (*)(void *, const char *, void *, void *, char **);
    using CloseFn = int (*)(void *);
    using ErrFn = const char *(*)(void *);
    using BusyFn = int (*)(void *, int);
    using FreeFn = void (*)(void *);

    void *m_lib = nullptr;
    void *m_db = nullptr;
    QString m_error;
    OpenFn open = nullptr;
    ExecFn exec = nullptr;
    CloseFn close = nullptr;
    ErrFn errmsg = nullptr;
    BusyFn busy = nullptr;
    FreeFn release = nullptr;
};

}
