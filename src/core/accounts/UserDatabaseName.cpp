/*
 * Checks and normalizes account-set database names. NormalizeUserDatabaseName gives the stored
 * form. ValidateUserDatabaseName lists every broken rule as a translated message, one per line.
 * IsValidUserDatabaseName is true exactly when that list is empty.
 */
#include "core/accounts/UserDatabaseName.h"

#include "core/util/TextPredicates.h"

namespace tessaro {

QString NormalizeUserDatabaseName(const QString &name)
{
    // Trims and lowercases: " Acc01 " becomes "acc01".
    return name.trimmed().toLower();
}

QString ValidateUserDatabaseName(const QString &name, QString (*translate)(const QString &))
{
    // With no translate function, messages stay in their source text.
    auto tr = [translate](const QString &s) { return translate ? translate(s) : s; };
    const QString head = QStringLiteral("【") + tr(QStringLiteral("账套编号")) + QStringLiteral("】:") + QStringLiteral("\r\n");
    QString result;
    // Each failed rule adds one message; messages are separated by a line break.
    auto add = [&result, &head](const QString &text) {
        if (!result.isEmpty())
            result += QStringLiteral("\r\n");
        result += head + text;
    };
    // The rules are checked independently. An empty name gets only the "cannot be empty" message,
    // since the later checks require a non-empty name; "1a-" gets both the starting-letter message
    // and the letters-and-digits message.
    if (name.isEmpty())
        add(tr(QStringLiteral("不能为空。")));
    if (name.size() > MaxUserDatabaseNameLength)
        add(tr(QStringLiteral("长度不能大于")) + QStringLiteral(" ") + QString::number(MaxUserDatabaseNameLength));
    // Only the first character must be a letter.
    if (!name.isEmpty() && !IsLettersOnly(QStringView(name).left(1)))
        add(tr(QStringLiteral("要以字母开头。")));
    if (!name.isEmpty() && !IsLettersOrDigits(name))
        add(tr(QStringLiteral("只允许字母和数字。")));
    return result;
}

bool IsValidUserDatabaseName(const QString &name)
{
    // The name is valid exactly when no rule added a message.
    return ValidateUserDatabaseName(name).isEmpty();
}

}
