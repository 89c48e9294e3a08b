/*
 * Keeps the right sources in one function-local static, empty until setRightSources replaces them.
 */
#include "client/windows/base/ModuleRights.h"

namespace tessaro {

namespace {

RightSources &storage()
{
    static RightSources sources;
    return sources;
}

}

void setRightSources(RightSources sources)
{
    storage() = std::move(sources);
}

const RightSources &rightSources()
{
    return storage();
}

}
