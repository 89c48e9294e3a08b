/*
 * Runs the program's shut-down steps, each in a wrapper that swallows every exception so the later
 * steps still run. It records in a process-wide flag that the shut-down ran.
 */
#include "client/app/ShutDown.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/cache/UserColumnWidths.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/RecentLog.h"

#include <exception>

namespace tessaro {

namespace {

bool &done()
{
    static bool flag = false;
    return flag;
}

void guarded(const std::function<void()> &step)
{
    try {
        if (step)
            step();
    } catch (const std::exception &) {
    } catch (...) {
    }
}

}

void ShutDownApplication(bool loggedIn, const std::function<void()> &saveTabs)
{
    // Set first, so the flag is already true while the steps below run, even when they fail.
    done() = true;
    if (loggedIn) {
        guarded(saveTabs);
        // Loads the recent-module list and writes it straight back.
        guarded([] { SaveRecentModuleList(LoadRecentModuleList()); });
        guarded([] { cache::userColumnWidths().save(); });
    }
    guarded([] { cache::baseDataLibrary().clear(); });
    guarded([] { cache::systemDataCache().clear(); });
    // The session ends with the program, not a day later.
    guarded([] { remote::InterfaceLogout(); });
    guarded([] { remote::clientDataConnection().close(); });
}

bool ApplicationIsShutDown()
{
    return done();
}

}
