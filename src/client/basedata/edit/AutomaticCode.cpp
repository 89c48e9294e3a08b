/*
 * Computes the automatic code of a new base-data record from the module's cached rows, and checks
 * a code for characters it may not hold.
 */
#include "client/basedata/edit/AutomaticCode.h"

#include "core/data/DataSet.h"

#include <QSet>

namespace tessaro {

qint64 AutomaticCodeSeed(const QString &keyDataType)
{
    // The type name is trimmed and lowercased, so " SmallInt" also seeds 1000.
    const QString type = keyDataType.trimmed().toLower();
    if (type == QLatin1String("tinyint"))
        return 100;
    if (type == QLatin1String("smallint"))
        return 1000;
    return 100000;
}

QString NextAutomaticCode(const DataSet *cachedRows, int keyColumn, int codeColumn, const QString &keyDataType,
                          qint64 ownKey)
{
    qint64 number = ownKey;
    if (number <= 0) {
        qint64 highest = 0;
        if (cachedRows && keyColumn >= 0) {
            for (int r = 0; r < cachedRows->rowCount(); ++r) {
                // Null keys and keys that do not parse as numbers are skipped.
                if (cachedRows->isNull(r, keyColumn))
                    continue;
                bool ok = false;
                const qint64 key = cachedRows->keyText(r, keyColumn).toLongLong(&ok);
                if (ok && key > highest)
                    highest = key;
            }
        }
        // Example: with cached keys 7 and 1502 and type smallint, the highest is 1502 and the seed
        // 1000, giving 1503. With no numeric cached keys and an int key, the result is 100001.
        number = std::max(highest, AutomaticCodeSeed(keyDataType)) + 1;
    }
    const QString base = QString::number(number);
    // Without cached rows or a code column, the number is returned as it is, with no clash check.
    if (!cachedRows || codeColumn < 0)
        return base;
    QSet<QString> taken;
    for (int r = 0; r < cachedRows->rowCount(); ++r)
        taken.insert(cachedRows->text(r, codeColumn));
    QString code = base;
    // Example: if 1503 and 1503-1 are both taken, the result is 1503-2.
    for (int suffix = 1; taken.contains(code); ++suffix)
        code = base + u'-' + QString::number(suffix);
    return code;
}

bool CodeHasInvalidCharacters(const QString &code)
{
    for (const QChar c : code) {
        // Space, control characters and every character outside ASCII, such as Chinese letters,
        // count as invalid.
        if (c.unicode() < u'!' || c.unicode() > u'~')
            return true;
    }
    return code.contains(QLatin1String(" | ")) || code.contains(u',');
}

}
