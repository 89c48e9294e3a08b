// The ini reader (settings files of the client and the server). Properties: reading and writing
// back gives every byte unchanged; a value that setValue accepts reads back as set, and the
// changed file read again still has it.

#include "FuzzCommon.h"

#include "core/util/IniFile.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size).toByteArray();
    IniFile ini = IniFile::fromBytes(bytes);
    fuzz::require(ini.toBytes() == bytes, "an ini file is written back byte for byte");

    QStringList sections = ini.sections();
    for (const QString &section : std::as_const(sections)) {
        for (const QString &key : ini.keys(section))
            fuzz::require(ini.value(section, key).has_value(), "a listed key has a value");
    }

    // Change a value in the first section (or a new one) and read it back.
    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const QStringList keys = ini.keys(section);
    const QString key = keys.isEmpty() ? QStringLiteral("Key") : keys.last();
    const QString value = QStringLiteral("v=1;x");
    if (ini.setValue(section, key, value)) {
        fuzz::require(ini.value(section, key) == value, "a set value reads back");
        const IniFile reread = IniFile::fromBytes(ini.toBytes());
        fuzz::require(reread.value(section, key) == value, "a set value survives writing the file");
    }
    return 0;
}
