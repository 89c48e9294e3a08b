/*
 * Keeps one process-wide list of procedures, each tagged with an object. Registering appends, and
 * unregistering drops the first record whose object matches. Running walks a snapshot of the list
 * backwards, so a procedure may change the list while it runs.
 */
#include "client/mainwindow/PeriodicProcedures.h"

#include <QList>

#include <exception>

namespace tessaro {

namespace {

// Function-local static, so the list is built on first use whatever order other statics start in.
QList<TRApplicationPeriodicallyExecProcedure> &procedures()
{
    static QList<TRApplicationPeriodicallyExecProcedure> list;
    return list;
}

}

void RegisterPeriodicProcedure(const QObject *object, std::function<void(QObject *sender)> procedure)
{
    procedures().append({object, std::move(procedure)});
}

void UnregisterPeriodicProcedure(const QObject *object)
{
    QList<TRApplicationPeriodicallyExecProcedure> &list = procedures();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Only the first match goes, so an object registered twice needs two calls.
        if (list.at(i).ObjectAddress == object) {
            list.removeAt(i);
            return;
        }
    }
}

int PeriodicProcedureCount()
{
    return int(procedures().size());
}

void RunPeriodicProcedures()
{
    // A copy: a procedure may register or unregister others.
    const QList<TRApplicationPeriodicallyExecProcedure> list = procedures();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        try {
            if (list.at(i).ProcedureEvent)
                list.at(i).ProcedureEvent(nullptr);
        } catch (const std::exception &) {
        } catch (...) {
        }
    }
}

}
