/*
 * Builds the message shown when data is still used elsewhere: the hint text for a code, preceded
 * by the using module's name and, for a base-data module, the caption and record value of an
 * identifying field. Every module and record fact comes from the ModuleInfoLookup passed in, and
 * the hint text comes from the HintTable.
 */
#include "client/remote/UsageHint.h"

#include "client/remote/HintTable.h"
#include "client/remote/RemoteTexts.h"

namespace tessaro::remote {

ModuleInfoLookup::~ModuleInfoLookup() = default;

QString UsageHintText(const HintTable &hints, const ModuleInfoLookup &modules, int code, int usingModuleNo,
                      const QString &keyValue, const QString &fieldName)
{
    if (code == 0)
        return QString();
    const QString hintText = hints.textOf(code);
    if (usingModuleNo <= 0 || keyValue.isEmpty())
        return hintText;

    const QString br = lineBreak();
    QString text = br + br + translated(QStringLiteral("模块")) + QStringLiteral("【")
        + translated(modules.moduleName(usingModuleNo)) + QStringLiteral("】");
    QString value = keyValue;
    // Only base-data modules name a field. The given field wins, then the code field, then the
    // name field. A field with no caption in the main table adds no field part, and the value
    // stays the plain key text.
    if (modules.isBaseDataModule(usingModuleNo)) {
        QString field = fieldName;
        if (field.isEmpty())
            field = modules.codeFieldName(usingModuleNo);
        if (field.isEmpty())
            field = modules.nameFieldName(usingModuleNo);
        const std::optional<QString> caption =
            field.isEmpty() ? std::nullopt : modules.mainTableFieldCaption(usingModuleNo, field);
        if (caption) {
            text += QStringLiteral(" - ") + translated(QStringLiteral("字段")) + QStringLiteral("【 ")
                + translated(*caption) + QStringLiteral(" 】");
            // A record the library does not hold keeps its key text, so the user still sees
            // which record it is.
            if (const std::optional<QString> recordValue = modules.recordFieldValue(usingModuleNo, keyValue, field))
                value = *recordValue;
        }
    }
    if (!value.isEmpty())
        text += br + QStringLiteral("【 ") + value + QStringLiteral(" 】");
    text += br + br + hintText;
    return text;
}

}
