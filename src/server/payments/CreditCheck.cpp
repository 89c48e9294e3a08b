/*
 * Checks a sale order against its customer's credit, first the amount limit and then the overdue
 * days. The order's customer and total are read, then the customer's outstanding amount, credit
 * amount, credit days and unpaid-order date. A module other than frmSaleOrder, a missing column
 * the check needs, a missing order or customer, or a customer who owes nothing returns the default
 * refusal. A refusal carries a hint code and the customer column that caused it; optional customer
 * columns that are absent read as NULL, and so as 0.
 */
#include "server/payments/CreditCheck.h"

#include "core/data/Currency.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/documents/DocumentTarget.h"
#include "server/storage/Database.h"

#include <QDate>

namespace tessaro::server {

namespace {

bool hasColumn(ServerContext &server, const QString &table, const QString &column)
{
    // An empty column name, or a table the schema does not know, counts as no column.
    const TableSpec *spec = column.isEmpty() ? nullptr : server.schema().table(table);
    return spec && spec->column(column);
}

// A stored number, or 0 for NULL and what is no number.
Currency numberAt(Statement &q, int column)
{
    return q.currency(column).value_or(Currency());
}

}

CreditRefusal checkCustomerCredit(ServerContext &server, Database &db, const DocumentTarget &target, qint64 orderNo)
{
    CreditRefusal out;
    const TModuleClass &m = *target.module;
    if (m.ModuleCode != QLatin1String("frmSaleOrder"))
        return out;
    const ModuleRegistry &r = server.registry();
    const TModuleClass *customers = r.GetModuleByCode(u"frmCustomer");
    // The check is skipped when the order table lacks the customer or total column, or the
    // customer module is missing.
    if (!customers || !hasColumn(server, target.master.table, m.CustomerNoField)
        || !hasColumn(server, target.master.table, m.OrderTotalAmountField))
        return out;
    const QString customerTable = r.TableNameOf(customers->ModuleNo, 1);
    if (!hasColumn(server, customerTable, QStringLiteral("UnFinishAmount")))
        return out;

    auto order = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                .arg(quotedName(m.CustomerNoField), quotedName(m.OrderTotalAmountField),
                                     quotedName(target.master.table), quotedName(target.orderNoColumn)));
    order.bind(1, std::int64_t(orderNo));
    // An order that is not found, or has no customer, passes.
    if (!order.step() || order.isNull(0))
        return out;
    const qint64 customerNo = order.int64(0);
    const Currency total = numberAt(order, 1);

    auto column = [&](const char *name) {
        const QString c = QString::fromLatin1(name);
        // An absent optional column is selected as NULL, which numberAt turns into 0 and so
        // switches off that part of the check.
        return hasColumn(server, customerTable, c) ? quotedName(c) : QStringLiteral("NULL");
    };
    auto customer = db.prepare(QStringLiteral("SELECT \"UnFinishAmount\", %1, %2, %3 FROM %4 WHERE %5 = ?")
                                   .arg(column("CreditAmount"), column("CreditDays"), column("UnPaidOrderDate"),
                                        quotedName(customerTable), quotedName(customers->PrimaryKeyField)));
    customer.bind(1, std::int64_t(customerNo));
    if (!customer.step())
        return out;
    const Currency outstanding = numberAt(customer, 0);
    // A customer who owes nothing passes, even when the order alone exceeds the credit amount.
    if (outstanding <= Currency())
        return out;

    const Currency credit = numberAt(customer, 1);
    // A credit amount of 0 or below means no limit. With credit 1000, outstanding 600 and total
    // 500, the sum is 1100, above 1000, so the order is refused.
    if (credit > Currency()) {
        const auto sum = total.checkedAdd(outstanding);
        // An overflowing sum is refused like one above the limit.
        if (!sum || *sum > credit) {
            out.code = server.hintCode(QStringLiteral("PaymentHint_CreditAmountExceeded"));
            out.column = QStringLiteral("CreditAmount");
            return out;
        }
    }
    // Only the whole days of the stored number count.
    const qint64 creditDays = numberAt(customer, 2).integerPart();
    // The first ten characters are taken as a yyyy-MM-dd date; NULL or text that cannot be parsed
    // gives an invalid date, which skips the days check.
    const QString unpaid = customer.isNull(3) ? QString() : customer.text(3).left(10);
    const QDate since = QDate::fromString(unpaid, QStringLiteral("yyyy-MM-dd"));
    const QDate today = QDate::fromString(storedNow().left(10), QStringLiteral("yyyy-MM-dd"));
    // With 30 credit days, an unpaid date 31 days back is refused and one exactly 30 days back
    // passes.
    if (creditDays > 0 && since.isValid() && since.daysTo(today) > creditDays) {
        out.code = server.hintCode(QStringLiteral("PaymentHint_CreditDaysExceeded"));
        out.column = QStringLiteral("CreditDays");
    }
    return out;
}

}
