// The client's process-wide module registry and its accessors.
#include "client/app/Modules.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Builds a module record with the given number, code and type and hands ownership to the registry.
// It returns the registry's pointer so the test can compare it with what the lookups give.
TModuleClass *addModule(ModuleRegistry &r, int no, const char *code, const char *type = "BaseData")
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = QLatin1String(code);
    m->ModuleTypeCode = QLatin1String(type);
    return r.AddModule(std::move(m));
}

TEST(ModuleRegistry, ProcessWideAccessorsFollowTheInstalledRegistry)
{
    // With no registry installed yet, a lookup by number gives null rather than failing.
    EXPECT_EQ(GetModuleByNo(1), nullptr);
    auto first = std::make_unique<ModuleRegistry>();
    TModuleClass *kept = addModule(*first, 1, "frmFirst");
    InstallModuleRegistry(std::move(first));
    EXPECT_EQ(GetModuleByCode(u"frmFirst"), kept);
    auto second = std::make_unique<ModuleRegistry>();
    addModule(*second, 1, "frmSecond");
    // The second registry replaces the first for every lookup by number and code.
    InstallModuleRegistry(std::move(second));
    EXPECT_EQ(GetModuleByNo(1)->ModuleCode, QStringLiteral("frmSecond"));
    // The pointer taken from the first registry still reads its own code after the replacement.
    EXPECT_EQ(kept->ModuleCode, QStringLiteral("frmFirst"));   // records of a replaced registry stay valid
}

}
