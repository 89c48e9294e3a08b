// Values from outside reach the log as one bounded token each: no control character, no new line,
// no terminal sequence.
#include "server/app/Log.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

using namespace tessaro;

namespace {

// What logEvent writes while `write` runs.
QByteArray logged(const std::function<void()> &write)
{
    // Points the stderr descriptor at a temporary file while `write` runs, flushing stdio before
    // and after so buffered text lands in the right place, then restores stderr and returns what
    // the file holds.
    test::TempDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/log")).toLocal8Bit();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    write();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(fd);
    ::close(saved);
    QFile f(QString::fromLocal8Bit(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(LogEscaping, OutsideValuesStayOneBoundedTokenWithoutControlCharacters)
{
    // This value mixes terminal sequences, CR LF followed by a fake log entry, U+2028, BEL, DEL,
    // U+0085, a quote and a backslash.
    const QString evil = QStringLiteral("evil\x1b[2J\x1b[31mfake\r\nlogin.accepted account_set=boss\u2028\x07\x7f\u0085\"\\");
    const QByteArray line = logged([&] {
        server::logEvent(server::LogLevel::Warning, "test.event",
                         {{"name", evil}, {"long", QString(100000, u'x')}, {"plain", QStringLiteral("demo")}});
    });
    // The whole call must give one line ending in a newline.
    EXPECT_EQ(line.count('\n'), 1) << line.constData();
    EXPECT_TRUE(line.endsWith('\n'));
    // Every byte before that newline is printable: no byte below 32 and no DEL.
    for (char c : line.chopped(1))
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 && c != 0x7f) << int(c);
    EXPECT_FALSE(QString::fromUtf8(line).contains(QChar(0x2028)));
    EXPECT_FALSE(QString::fromUtf8(line).contains(QChar(0x85)));
    // ESC appears in escaped form, while the plain value stays as is.
    EXPECT_TRUE(line.contains("\\u001b[2J"));
    EXPECT_TRUE(line.contains("plain=demo"));
    // The 100000-character value is cut, so the line stays under 1000 bytes.
    EXPECT_LT(line.size(), 1000);
}

}
