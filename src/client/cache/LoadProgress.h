#pragma once

#include <QString>

namespace tessaro::cache {

// Where a long load reports how far it got. The loading code knows no widgets; the start-up
// shows a progress window (TfrmPublicProgressBar) behind this interface, tests count the steps.
class LoadProgress
{
public:
    virtual ~LoadProgress();
    // Starts or restarts the report: `maximum` steps, the position at `position`. The title is
    // shown as given (already translated).
    virtual void begin(const QString &title, int maximum, int position = 0) = 0;
    // One step done; `text` names it (translated by the receiver).
    virtual void step(const QString &text) = 0;
    virtual void end() = 0;
};

// "加载" + "【" + "系统数据" + "】", each piece translated.
QString loadSystemDataTitle();

}
