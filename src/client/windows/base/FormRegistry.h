#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {

class TfrmBase;

// Window classes registered by name ("TfrmBaseData", "TfrmGoodsEdit" ...) so that the factory
// can create a window for a module code. A module "frm" + name gets the class "T" + its code when
// that class is registered; otherwise the module type picks the class.
using FormFactory = std::function<TfrmBase *()>;

// Registers (or replaces) a class. An empty name or factory is ignored.
void RegisterFormClass(const QString &className, FormFactory factory);
void UnregisterFormClass(const QString &className);
bool IsFormClassRegistered(const QString &className);
QStringList RegisteredFormClasses();
// A new window of the class, not shown; null when the class is not registered.
TfrmBase *CreateRegisteredForm(const QString &className);

}
