#pragma once

#include <QString>

class QWidget;

namespace tessaro {

class TfrmBaseOrder;

// The unattended pictures of the approval windows (`--document approval|steps`): the newest
// unaudited document of the window's module is opened; when it has no approval steps it gets
// three (the first approved by the logged-in employee, the second the employee's own, the third
// another employee's; step kinds are made when the account set has none). "approval" shows the
// approval window, "steps" the step editor. False for other words or when there is no document.
bool ShowApprovalPicture(TfrmBaseOrder *form, const QString &how);

// The window the picture is taken of (null when no approval picture was asked for).
QWidget *ApprovalPictureWindow();

}
