/*
 * Decides the colours, shading, underline and progress bar of one base-data list cell.
 * PaintBaseDataCell checks the cell against a series of rules that run in a fixed order, each
 * writing into the same CellStyle. A later rule overwrites an earlier one, so a "ColorBox"
 * background replaces the group shading. The module record, the dataset and the callbacks in the
 * context decide which rules apply.
 */
#include "client/basedata/list/BaseDataCellStyle.h"

#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/Vocabulary.h"
#include "core/util/BgrColor.h"

#include <cmath>

namespace tessaro {

namespace {

// An empty module field name matches nothing, so an unset date, key or amount field never styles a
// column.
bool sameName(const QString &a, QStringView b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

}

// Future dates give negative days and stay black; for example 45 days falls in the 31–91 band and
// gives (64,64,64).
QColor DateAgeColour(qint64 days)
{
    if (days < 8)
        return QColor(0, 0, 0);
    if (days <= 30)
        return QColor(32, 32, 32);
    if (days <= 91)
        return QColor(64, 64, 64);
    if (days <= 365)
        return QColor(96, 96, 96);
    return QColor(128, 128, 128);
}

void PaintBaseDataCell(const BaseDataCellStyleContext &context, int row, int column, const QRect &rect, CellStyle &style)
{
    // A missing module or dataset, or a cell outside the dataset, leaves the style untouched.
    if (!context.module || !context.rows || row < 0 || row >= context.rows->rowCount() || column < 0
        || column >= context.rows->fieldCount())
        return;
    const TModuleClass &m = *context.module;
    const DataSet &d = *context.rows;
    const QString name = d.field(column).name;

    if ((sameName(m.CreateDateField, name) || sameName(m.EditDateField, name)) && !d.isNull(row, column)
        && d.kind(column) == FieldKind::DateTime && context.today.isValid())
        style.textColour = DateAgeColour(d.dateTimeValue(row, column).date().daysTo(context.today));

    // Every second first-key group of a multi-key list.
    const QStringList keys = m.primaryKeyFields();
    if (keys.size() > 1 && context.groupOfRow) {
        const QString first = keys[0].trimmed();
        bool firstColumn = sameName(first, name);
        // The column can also be a display column whose field record names the first key as its
        // key field.
        if (!firstColumn) {
            const TModuleFieldClass *f = context.fieldOfColumn ? context.fieldOfColumn(column) : nullptr;
            firstColumn = f && sameName(f->KeyFieldName, first);
        }
        // Only even group numbers from 2 up are shaded, so groups 2, 4, 6 are grey and group 1
        // stays plain.
        if (firstColumn && context.groupOfRow(row) % 2 == 0 && context.groupOfRow(row) > 0)
            style.background = QColor(240, 240, 240);
    }

    const TModuleFieldClass *field = context.fieldOfColumn ? context.fieldOfColumn(column) : nullptr;
    if (field && field->ControlTypeCode == ControlTypeCode::ColorBox && !d.isNull(row, column)) {
        // Stored as a number, or as its text in a text column.
        const FieldKind kind = d.kind(column);
        // Integer columns are decoded as a numeric colour value, any other kind by parsing the
        // cell's key text. The text colour is then chosen to contrast with the background.
        const std::optional<BgrColor> colour = kind == FieldKind::Int32 || kind == FieldKind::Int64
            ? BgrColor::fromValue(d.integerValue(row, column))
            : BgrColor::parse(d.keyText(row, column));
        if (colour) {
            style.background = QColor::fromRgb(colour->toRgb());
            style.textColour = QColor::fromRgb(colour->contrastingText().toRgb());
        }
    }

    if (m.ModuleCode == QLatin1String("frmInventory") || m.ModuleCode == QLatin1String("frmMaterialInventory")) {
        const int quantity = d.fieldIndex(u"Quantity");
        if (quantity >= 0 && (sameName(QStringLiteral("MinQuantityLimit"), name) || sameName(QStringLiteral("MaxQuantityLimit"), name))
            && !d.isNull(row, column)) {
            const double limit = d.value(row, column).toDouble();
            // The quantity is rounded before the comparison, so 4.6 against a minimum of 5 counts
            // as 5 and is not red. A limit of zero or less is never checked.
            const double q = std::round(d.value(row, quantity).toDouble());
            if (limit > 0 && name.compare(QLatin1String("MinQuantityLimit"), Qt::CaseInsensitive) == 0 && q < limit)
                style.textColour = Qt::red;
            if (limit > 0 && name.compare(QLatin1String("MaxQuantityLimit"), Qt::CaseInsensitive) == 0 && q > limit)
                style.textColour = QColor(255, 0, 255);
        }
    }

    if (name == QLatin1String("CurrentAmount")) {
        const int original = d.fieldIndex(u"OriginalAmount");
        if (original >= 0 && !d.isNull(row, original)) {
            const double total = d.value(row, original).toDouble();
            const double current = d.value(row, column).toDouble();
            if (total > 0) {
                const double ratio = current / total;
                // For example, an original amount of 200, a current amount of 50 and an 80-pixel
                // cell give a 20-pixel light bar. An exact match gives the bright bar, and more
                // than the original gives the dark bar capped at the cell width.
                style.barWidth = std::min(rect.width(), int(ratio * rect.width()));
                style.barColour = ratio == 1.0 ? QColor(128, 255, 128) : ratio > 1.0 ? QColor(48, 200, 48) : QColor(200, 255, 200);
            }
        }
    }

    if (m.ModuleCode == QLatin1String("frmCustomerContact") && name == QLatin1String("NextContactDatetime") && !d.isNull(row, column)) {
        const int finished = d.fieldIndex(u"NextContactFinishFlag");
        // A missing or null finish flag counts as not finished, so the date is shown as overdue.
        const bool done = finished >= 0 && !d.isNull(row, finished) && d.boolValue(row, finished);
        if (!done && context.today.isValid() && d.dateTimeValue(row, column).date() < context.today) {
            style.background = QColor(255, 200, 200);
            style.textColour = Qt::red;
        }
    }

    if (sameName(m.UnFinishAmountField, name))
        style.underline = true;
}

}
