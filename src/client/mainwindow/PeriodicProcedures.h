#pragma once

#include <QObject>

#include <functional>

namespace tessaro {

// Procedures the main window's one-second clock runs (list windows refresh themselves this way).
struct TRApplicationPeriodicallyExecProcedure
{
    const QObject *ObjectAddress = nullptr;
    std::function<void(QObject *sender)> ProcedureEvent;
};

void RegisterPeriodicProcedure(const QObject *object, std::function<void(QObject *sender)> procedure);
// Removes the first record of the object.
void UnregisterPeriodicProcedure(const QObject *object);
int PeriodicProcedureCount();
// Runs every registered procedure, from the last registered to the first, each with no sender;
// an exception inside one is swallowed and the next one runs.
void RunPeriodicProcedures();

}
