// Every document module of the system data opens its window, creates a document with one row,
// saves it and reloads it, without an error.
#include "DocumentTestSupport.h"

#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The fixture adds nothing to DocumentTest; it gives the single test below its own suite name and
// the shared setup and teardown.
class CatalogueSmokeTest : public DocumentTest
{
};

// Values for the inputs of one table: every reference the user chooses points at record 1,
// dates are today's, quantities 1, other numbers 0, codes ten digits.
QHash<QString, QVariant> typedValues(const TModuleClass &m, int tableNo, const DataSet &columns)
{
    // Values are keyed by field name. The lambda skips names that the table lacks (fieldIndex
    // below 0) and names already filled, so the first value chosen for a field wins.
    QHash<QString, QVariant> values;
    auto fill = [&](const QString &name) {
        const int c = columns.fieldIndex(name);
        if (c < 0 || values.contains(name))
            return;
        const FieldKind kind = columns.kind(c);
        // The column kind picks the value. Integers take 1, so references point at record 1. Dates
        // take now. Currency or float fields take 1 for a quantity and 0 otherwise. Text ending in
        // Code or No takes ten digits. Other text and other kinds stay unset.
        if (kind == FieldKind::Int32 || kind == FieldKind::Int64)
            values.insert(name, 1);
        else if (kind == FieldKind::DateTime)
            values.insert(name, QDateTime::currentDateTime());
        else if (kind == FieldKind::Currency || kind == FieldKind::Float64)
            values.insert(name, name == m.QuantityField || name.endsWith(QLatin1String("Quantity")) ? 1 : 0);
        else if (kind == FieldKind::Text && (name.endsWith(QLatin1String("Code")) || name.endsWith(QLatin1String("No"))))
            values.insert(name, QStringLiteral("1234567890"));
    };
    // Walks this module's field definitions for one table; the test passes 1 for the master and 2
    // for the detail.
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(m.ModuleNo, tableNo)) {
        if (f->FieldName == QLatin1String("SerialNo"))
            continue;
        // A required reference the row takes from elsewhere (a material's source) is chosen too.
        if (f->RefModuleNo > 0 && f->RequiredFlag) {
            // Required references are filled even when the field is not editable or is read-only,
            // because the edit check below would skip them.
            for (const QString &key : f->keyFieldNames())
                fill(key);
        }
        if (!f->EditFlag || f->ReadOnlyFlag)
            continue;
        // A reference field is stored through its key columns, so those keys are filled rather
        // than the field itself. Bit columns are never given a value.
        if (f->RefModuleNo > 0) {
            for (const QString &key : f->keyFieldNames())
                fill(key);
        } else if (f->isTableColumn() && f->FieldDataTypeCode != QLatin1String("bit")) {
            fill(f->FieldName);
        }
    }
    // The two sides of a transfer differ.
    for (const QString &other : {m.ToAccountNoField, GetModuleByNo(m.PrimarySubModuleNo) && m.ModuleCode == QLatin1String("frmAllocateOutOrder")
                                                         ? GetModuleByNo(m.PrimarySubModuleNo)->WarehouseNoField : QString()})
        if (!other.isEmpty() && values.contains(other))
            values.insert(other, 2);
    // Before this, the counterpart account field, and for the allocate-out order the sub-module's
    // warehouse field, were set to 2 if they had been filled. This keeps both sides of the
    // transfer off record 1.
    return values;
}

TEST_F(CatalogueSmokeTest, EveryDocumentModuleCreatesSavesAndReloadsARow)
{
    // Every message dialog is confirmed with OK so no prompt blocks the loop; shownMessages still
    // records it for the check after saving.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    int opened = 0;
    // Only modules of type Order are exercised; opened counts them for the final check.
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        if (m->ModuleTypeCode != QLatin1String("Order"))
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        // Cleared for each module so that one module's messages never fail the next.
        shownMessages.clear();
        TfrmBaseOrder *w = openWindow(m->ModuleCode.toLatin1().constData());
        ASSERT_TRUE(w);
        ++opened;
        OrderDocument *doc = w->document();
        ASSERT_TRUE(doc);
        const QHash<QString, QVariant> master = typedValues(*m, 1, doc->master);
        QList<QHash<QString, QVariant>> rows;
        if (doc->hasDetail()) {
            QHash<QString, QVariant> row = typedValues(*m, 2, doc->detail);
            // Quantity gets 1 and price, amount and payment amount get 10, but only for columns
            // the detail table has.
            for (const QString &field : {m->QuantityField, m->PriceField, m->AmountField, m->AccountPaymentAmountField})
                if (!field.isEmpty() && doc->detailColumn(field) >= 0)
                    row.insert(field, field == m->PriceField || field == m->AmountField || field == m->AccountPaymentAmountField ? 10 : 1);
            // When both price and amount exist, quantity 1 is set again, so that 1 × 10 agrees
            // with the amount of 10.
            if (!m->PriceField.isEmpty() && !m->AmountField.isEmpty())
                row.insert(m->QuantityField, 1);
            rows << row;
        }
        // Returns the new order number, or 0 or less on failure, with the reason left in
        // OrderDataToEdit.Error.
        const qint64 no = w->CreateAndSaveOrder(master, rows);
        EXPECT_GT(no, 0) << w->OrderDataToEdit.Error.toStdString();
        EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
        if (no > 0) {
            // A separate document reopens the saved order, so the checks read the stored rows and
            // not the window's.
            OrderDocument back(*m);
            ASSERT_EQ(back.open(no), QString());
            EXPECT_EQ(back.orderNo(), no);
            EXPECT_EQ(back.detail.rowCount(), doc->hasDetail() ? 1 : 0);
            EXPECT_EQ(w->mode(), OrderMode::Browse);
        }
        // The window is closed and deleted on each pass before the next module opens.
        w->close();
        delete w;
    }
    // Guards against a pass with almost nothing tested because few modules matched the type.
    EXPECT_GT(opened, 20);
}

}
