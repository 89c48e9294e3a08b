#pragma once

#include <QString>

#include <optional>

namespace tessaro::remote {

class HintTable;

// What the usage hint needs to know about modules and records. The module records and the
// base-data library provide it once they exist; tests use a small table. Names and captions are
// returned untranslated.
class ModuleInfoLookup
{
public:
    virtual ~ModuleInfoLookup();

    // Name of a module; empty when unknown.
    virtual QString moduleName(int moduleNo) const = 0;
    virtual bool isBaseDataModule(int moduleNo) const = 0;
    // Code field and name field of a module; empty when it has none.
    virtual QString codeFieldName(int moduleNo) const = 0;
    virtual QString nameFieldName(int moduleNo) const = 0;
    // Caption of a field of the module's main table (table 1); nullopt when there is no such field.
    virtual std::optional<QString> mainTableFieldCaption(int moduleNo, const QString &fieldName) const = 0;
    // Value of a field in the record with the key text; nullopt when the record is not known.
    virtual std::optional<QString> recordFieldValue(int moduleNo, const QString &keyValue,
                                                    const QString &fieldName) const = 0;
};

// The text shown after a refused delete or audit: which record of which module uses the data.
// Empty for code 0; the plain hint text when no using module (0 or less) or no key is given;
// otherwise "\r\n\r\n模块【name】", for a base-data module " - 字段【 caption 】" of the given
// field (else its code field, else its name field) with that field's value of the record,
// "\r\n【 value 】" when the value is not empty, and "\r\n\r\n" + the hint text.
QString UsageHintText(const HintTable &hints, const ModuleInfoLookup &modules, int code, int usingModuleNo,
                      const QString &keyValue, const QString &fieldName = QString());

}
