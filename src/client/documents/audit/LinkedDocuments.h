#pragma once

#include <QList>
#include <QString>

class QPushButton;

namespace tessaro {

class OperationBar;
class TfrmBaseOrder;

// The buttons of the document window's top bar that open related documents: "上级单据" (the
// parent), one per child module (captioned with its name, hint "下级单据 n") and the partner's
// payment module. Each opens the other module's window on a number.
namespace LinkedDocuments {

// Adds the buttons to the top bar, after "新增".
void addButtons(TfrmBaseOrder *form, OperationBar *bar);
// The child buttons, in order.
QList<QPushButton *> childButtons(TfrmBaseOrder *form);

// Opens the parent module's window on the parent number of the shown document (its own number
// when the module has no parent-number field).
void gotoParent(TfrmBaseOrder *form);
// The child documents of the shown one: one opens directly, several are offered in a chooser
// ("选择【<module>】"), none opens the child window empty.
void gotoChild(TfrmBaseOrder *form, int childModuleNo);
// The partner's payment module starts a new document for the partner.
void gotoPayment(TfrmBaseOrder *form);
// Opens (or brings up) a module's window; a document window that is not editing shows the
// document of that number (> 0).
TfrmBaseOrder *openModuleOnNumber(int moduleNo, qint64 orderNo);

// The payment module of a document kind: the supplier payment when it has a supplier, else the
// customer payment when it has a customer; 0 for kinds that do not move stock.
int paymentModuleOf(int moduleNo);

}

}
