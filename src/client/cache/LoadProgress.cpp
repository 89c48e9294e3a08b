/*
 * Defines LoadProgress's destructor and builds the translated title of the system-data load.
 */
#include "client/cache/LoadProgress.h"

#include "client/windows/base/TranslateText.h"

namespace tessaro::cache {

LoadProgress::~LoadProgress() = default;

QString loadSystemDataTitle()
{
    return TranslateText("加载") + QStringLiteral("【") + TranslateText("系统数据") + QStringLiteral("】");
}

}
