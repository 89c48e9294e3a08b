/*
 * Normalizes condition texts composed on the client. trimmed drops blanks and one leading "and"
 * only when it is a whole word, followed by a space, "(" or the end, so "android=1" stays intact.
 */
#include "core/sql/ConditionText.h"

namespace tessaro::sql::ConditionText {

QString trimmed(QStringView condition)
{
    QStringView t = condition.trimmed();
    if (t.size() >= 3 && t.left(3).compare(u"and", Qt::CaseInsensitive) == 0
        && (t.size() == 3 || t[3].isSpace() || t[3] == u'('))
        t = t.mid(3).trimmed();
    return t.toString();
}

QString join(QStringView existing, QStringView added)
{
    const QString x = trimmed(existing);
    const QString y = trimmed(added);
    if (y.isEmpty())
        return x;
    if (x.isEmpty())
        return u'(' + y + u')';
    return u'(' + x + QStringLiteral(") and (") + y + u')';
}

}
