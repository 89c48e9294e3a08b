#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tessaro::test {

// A temporary folder removed at the end of the test; path() ends without a slash.
class TempDir
{
public:
    TempDir() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

}
