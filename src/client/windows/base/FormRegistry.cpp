/*
 * Keeps one process-wide map from class name to factory, created on first use by registry().
 * Registering a name again replaces its factory. CreateRegisteredForm calls the factory each time,
 * so each call gives a new window.
 */
#include "client/windows/base/FormRegistry.h"

#include <QHash>

namespace tessaro {

namespace {

QHash<QString, FormFactory> &registry()
{
    static QHash<QString, FormFactory> classes;
    return classes;
}

}

void RegisterFormClass(const QString &className, FormFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    registry().insert(className, std::move(factory));
}

void UnregisterFormClass(const QString &className)
{
    registry().remove(className);
}

bool IsFormClassRegistered(const QString &className)
{
    return registry().contains(className);
}

QStringList RegisteredFormClasses()
{
    // Sorted, because QHash keys come back in no fixed order.
    QStringList names = registry().keys();
    names.sort();
    return names;
}

TfrmBase *CreateRegisteredForm(const QString &className)
{
    const auto it = registry().constFind(className);
    return it == registry().constEnd() ? nullptr : (*it)();
}

}
