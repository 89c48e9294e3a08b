/*
 * Holds the module-window list and the main-window pointer in function-local statics. Windows
 * enter and leave the list through TfrmBase's constructor and destructor, and name lookups compare
 * object names at the moment of the call. The main window is held in a QPointer, so mainWindow
 * returns null once it is destroyed.
 */
#include "client/windows/base/WindowList.h"

#include "client/windows/base/TfrmBase.h"

#include <QPointer>

namespace tessaro {

namespace {

QList<TfrmBase *> &windows()
{
    static QList<TfrmBase *> list;
    return list;
}

QPointer<QWidget> &mainWindowStorage()
{
    static QPointer<QWidget> window;
    return window;
}

}

namespace detail {

void registerModuleWindow(TfrmBase *form)
{
    if (!windows().contains(form))
        windows().append(form);
}

void unregisterModuleWindow(TfrmBase *form)
{
    windows().removeAll(form);
}

}

QList<TfrmBase *> ModuleWindows()
{
    return windows();
}

TfrmBase *FindFormByName(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (TfrmBase *form : windows()) {
        if (form->objectName() == name)
            return form;
    }
    return nullptr;
}

QString UniqueFormName(const QString &moduleCode)
{
    int highest = 0;
    const QString prefix = moduleCode + u'_';
    for (TfrmBase *form : windows()) {
        const QString name = form->objectName();
        // Only suffixes made entirely of digits count, so "code_" and "code_2a" are ignored.
        // Example: open windows "Goods" and "Goods_3" give highest 3, so the new name is
        // "Goods_4"; with only "Goods_63" open, the result is "Goods".
        if (name == moduleCode) {
            highest = std::max(highest, 1);
        } else if (name.startsWith(prefix) && name.size() > prefix.size()) {
            bool ok = false;
            const QStringView digits = QStringView(name).mid(prefix.size());
            bool allDigits = true;
            for (QChar c : digits)
                allDigits = allDigits && c >= u'0' && c <= u'9';
            const int number = allDigits ? digits.toInt(&ok) : 0;
            if (ok && number != SelectorFormNumber)
                highest = std::max(highest, number);
        }
    }
    return highest == 0 ? moduleCode : prefix + QString::number(highest + 1);
}

void setMainWindow(QWidget *window)
{
    mainWindowStorage() = window;
}

QWidget *mainWindow()
{
    return mainWindowStorage().data();
}

}
