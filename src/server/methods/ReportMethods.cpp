// Reports computed by the server rather than composed from a statement: the statement of
// financial position.
#include "core/data/Packet.h"
#include "core/util/TDateTime.h"
#include "server/methods/MethodHelpers.h"
#include "server/methods/Methods.h"
#include "server/reads/ReadAccess.h"
#include "server/reports/FinancialPosition.h"
#include "server/rpc/MethodTable.h"

namespace tessaro::server {

using protocol::Value;

namespace {

// The read right of this module gates the report.
constexpr int FinancialPositionModuleNo = 18504;

QDateTime momentParam(CallContext &c, QStringView name)
{
    bool ok = false;
    // The parameter is read as a day count; a failed conversion leaves at as nullopt.
    const double days = c.param(name).toDateTime(&ok);
    const std::optional<QDateTime> at = ok ? dateTimeFromTDateTime(days) : std::nullopt;
    // Both a failed conversion and a QDateTime that is not valid refuse with 400.
    if (!at || !at->isValid())
        throw RpcRefusal::badRequest(QStringLiteral("日期无效。"));
    return *at;
}

}

void registerReportMethods(MethodTable &t)
{
    // Rows "Code", "IsAsset", "BeginningAmount", "EndingAmount" for the period [begin, end).
    // The amounts are finance values: an employee without the finance right gets them empty.
    t.add(QLatin1StringView("InterfaceGetStatementOfFinancialPosition"), [](CallContext &c) {
        authorizeRead(c, FinancialPositionModuleNo);
        const QDateTime begin = momentParam(c, u"dtBeginDate");
        const QDateTime end = momentParam(c, u"dtEndDate");
        // An end equal to the begin passes, giving an empty period.
        if (end < begin)
            throw RpcRefusal::badRequest(QStringLiteral("结束日期早于开始日期。"));
        // The caller counts as having the finance right only when no column of the Account table
        // is hidden from them.
        const bool finance = hiddenColumnsOf(c, QStringLiteral("Account")).isEmpty();
        const QList<PositionLine> lines = financialPosition(c.server(), accountDb(c), begin, end);
        PacketWriter w({FieldDef::make(QStringLiteral("Code"), FieldKind::Text),
                        FieldDef::make(QStringLiteral("IsAsset"), FieldKind::Bool),
                        FieldDef::make(QStringLiteral("BeginningAmount"), FieldKind::Currency),
                        FieldDef::make(QStringLiteral("EndingAmount"), FieldKind::Currency)});
        for (const PositionLine &l : lines) {
            w.beginRow();
            w.addText(l.code);
            w.addBool(l.isAsset);
            // Code and IsAsset are always written; the two amounts become nulls, so every row
            // keeps four columns.
            if (finance) {
                w.addCurrency(l.beginning);
                w.addCurrency(l.ending);
            } else {
                w.addNull();
                w.addNull();
            }
            w.endRow();
        }
        return Value::fromPacket(c.server().pack(w.finish()));
    });
}

}
