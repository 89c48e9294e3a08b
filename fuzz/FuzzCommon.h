#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

// Shared pieces of the fuzz targets. A target aborts (so libFuzzer records the input) when a
// property that must hold for every input fails, e.g. decode(encode(x)) != x.

namespace tessaro::fuzz {

inline QByteArrayView bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

inline void require(bool ok, const char *what)
{
    if (!ok)
        broken(what);
}

// Splits the input at NUL bytes into at most `n` pieces (the last one keeps the rest).
inline QList<QByteArray> pieces(QByteArrayView in, int n)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    while (out.size() < n - 1) {
        const qsizetype nul = in.indexOf('\0', start);
        if (nul < 0)
            break;
        out << in.sliced(start, nul - start).toByteArray();
        start = nul + 1;
    }
    out << in.sliced(start).toByteArray();
    while (out.size() < n)
        out << QByteArray();
    return out;
}

}
