/*
 * Function-local static: one LoginPresets, built on first call and shared.
 */
#include "client/login/LoginPresets.h"

namespace tessaro {

LoginPresets &loginPresets()
{
    static LoginPresets presets;
    return presets;
}

}
