#pragma once

#include <QList>
#include <QString>

namespace tessaro {

class TModuleClass;

namespace workbook {

// One field of a generated document template.
struct TemplateField
{
    QString caption;      // the untranslated caption: the placeholder's key
    bool integer = false; // tinyint, smallint or int: the value cell keeps the General format
    int columnWidth = 80; // grid pixels; a detail field takes width / 10 sheet columns
    bool sum = false;     // the sum row shows the master value of the same caption
};

// What a default print or export template of a document holds: the title, the master fields
// and the detail fields with PrintFlag, in field order.
struct DocumentTemplateLayout
{
    QString title;                  // the module name, untranslated
    QList<TemplateField> master;
    QList<TemplateField> detail;
    bool smallPaper = false;
};

DocumentTemplateLayout DocumentTemplateOf(const TModuleClass &module, bool smallPaper);

// Writes the default template of a document: a fine grid of 120 one-character columns; row 1
// the title "{0:name}" merged over 60 columns (31 on small paper), bold 24; from row 3 the
// master fields, label "{0:caption}:" and value "{1:caption}" in merged spans (two per row, or
// one on small paper); after an empty row the detail header "{0:caption}", the band row
// "{2:caption}" with borders, and the sum row "{1:caption}" under summed fields. The file is
// written atomically. False with `error` set on failure.
bool WriteDocumentTemplate(const QString &path, const DocumentTemplateLayout &layout, QString *error);

// Goods label templates on A6 paper: SKU labels ("{3:商品编号}", "{3:商品名称}", a Code 39
// block "{4:SKU}" over rows 3-6, "{3:颜色名称}", "{3:尺码名称}") or unique-code labels
// ("{3:SKU}" and "{4:唯一码}").
enum class LabelKind { Sku, UniqueCode };
bool WriteLabelTemplate(const QString &path, LabelKind kind, QString *error);

// The label kind a module prints with, if any ("frmGoodsSKU", "frmGoodsUniqueCode").
bool LabelKindOfModule(const QString &moduleCode, LabelKind *kind);

}
}
