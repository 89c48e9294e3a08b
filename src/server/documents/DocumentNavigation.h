#pragma once

#include <QtGlobal>

namespace tessaro::server {

class Database;
struct DocumentTarget;

// Finding documents by number for the document window: first, previous, next and last within
// an audit filter, the newest number, another document of a business month, the count of
// documents waiting for audit, and the print counter.
namespace DocumentNavigation {

enum class AuditFilter { All = 0, Unaudited = 1, Audited = 2 };
enum class Direction { First = 1, Previous = 2, Next = 3, Last = 4 };

// The number to open. Without a match: 0 for first and last, the current number for previous
// and next. `creatorNo` above 0 keeps to that employee's documents. The filter is ignored by
// kinds of document that keep no audit flag.
qint64 navigate(Database &db, const DocumentTarget &target, AuditFilter filter, Direction direction, qint64 current,
                int creatorNo);
// The highest number in use, 0 without documents.
qint64 maxOrderNo(Database &db, const DocumentTarget &target);
// Another document of the business year and month than `orderNo`; 0 when there is none or the
// kind of document keeps no business month.
qint64 anotherOfYearMonth(Database &db, const DocumentTarget &target, int year, int month, qint64 orderNo);
// Documents not audited yet (0 for kinds that keep no audit flag).
int unauditedCount(Database &db, const DocumentTarget &target);
// Counts one more print of the document; false when there is no such document or the kind of
// document keeps no print counter.
bool incrementPrintedCount(Database &db, const DocumentTarget &target, qint64 orderNo);

}

}
