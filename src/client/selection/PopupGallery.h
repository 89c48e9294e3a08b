#pragma once

#include <QString>

namespace tessaro {

// `tessaro --screenshot FILE --popup`: pictures of the selection pop-ups without a server, over
// generated Chinese sample rows: the goods selection list (100,000 goods, filtered, two ticked) to
// FILE, the two-list chooser to FILE-multi.png, the item chooser to FILE-items.png, a type tree to
// FILE-tree.png and the recycle bin window to FILE-recyclebin.png. Returns the process exit code
// (0 when every file was written).
int RunPopupScreenshots(const QString &fileName);

}
