/*
 * Maps a pair of control type code and mode to a function that builds the matching control object.
 * The table is filled once, on the first call of makers, with nine search entries and ten edit
 * entries. NewFieldControl looks a pair up and calls its maker, and MakesFieldControl only tests
 * whether the pair exists. RegisterFieldControl inserts into the same table, so a registration for
 * a code that already has an entry replaces the shipped class for every later creation.
 */
#include "client/windows/controls/FieldControlFactory.h"

#include "client/windows/controls/edit/TCheckBoxFieldControl.h"
#include "client/windows/controls/edit/TColorBoxFieldControl.h"
#include "client/windows/controls/edit/TComboBoxFieldControl.h"
#include "client/windows/controls/edit/TDateBoxFieldControl.h"
#include "client/windows/controls/edit/TImageFieldControl.h"
#include "client/windows/controls/edit/TIntTextFieldControl.h"
#include "client/windows/controls/edit/TPopUpBoxFieldControl.h"
#include "client/windows/controls/edit/TRadioButtonFieldControl.h"
#include "client/windows/controls/edit/TTextFieldControl.h"
#include "client/windows/controls/search/TColorSearchControl.h"
#include "client/windows/controls/search/TComboSearchControl.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/search/TPopUpSearchControl.h"
#include "client/windows/controls/search/TRadioSearchControl.h"
#include "client/windows/controls/search/TTextSearchControl.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QHash>

namespace tessaro {

namespace {

using Key = QPair<QString, int>;

// The function-local static is built on the first call and lives for the rest of the program, so
// registrations made before or after the first control was created all land in the same table.
QHash<Key, FieldControlMaker> &makers()
{
    static QHash<Key, FieldControlMaker> table = [] {
        QHash<Key, FieldControlMaker> t;
        const int edit = int(FieldControlMode::Edit);
        const int search = int(FieldControlMode::Search);
        // The mode becomes an int inside the QPair key; insert replaces any maker already stored
        // for the same code and mode.
        auto add = [&t](const char *code, int mode, FieldControlMaker maker) {
            t.insert({QString::fromLatin1(code), mode}, std::move(maker));
        };
        using TK = TTextSearchControl::Kind;
        add("Text", search, [](const TModuleFieldClass &f, QWidget *p) { return new TTextSearchControl(f, p, TK::Text); });
        add("IntText", search, [](const TModuleFieldClass &f, QWidget *p) { return new TTextSearchControl(f, p, TK::Int); });
        add("PasswordText", search,
            [](const TModuleFieldClass &f, QWidget *p) { return new TTextSearchControl(f, p, TK::Password); });
        add("DateBox", search, [](const TModuleFieldClass &f, QWidget *p) { return new TDateSearchControl(f, p); });
        add("ComboBox", search, [](const TModuleFieldClass &f, QWidget *p) { return new TComboSearchControl(f, p, false); });
        // In search mode a check-box field gets the combo search control with its flag set, so the
        // user picks from a list instead of ticking a box.
        add("CheckBox", search, [](const TModuleFieldClass &f, QWidget *p) { return new TComboSearchControl(f, p, true); });
        add("PopUpBox", search, [](const TModuleFieldClass &f, QWidget *p) { return new TPopUpSearchControl(f, p); });
        add("ColorBox", search, [](const TModuleFieldClass &f, QWidget *p) { return new TColorSearchControl(f, p); });
        add("RadioButton", search, [](const TModuleFieldClass &f, QWidget *p) { return new TRadioSearchControl(f, p); });

        add("Text", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TTextFieldControl(f, p); });
        // The extra true argument is the only thing that separates a password input from a plain
        // text input in edit mode.
        add("PasswordText", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TTextFieldControl(f, p, true); });
        add("IntText", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TIntTextFieldControl(f, p); });
        add("DateBox", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TDateBoxFieldControl(f, p); });
        add("ComboBox", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TComboBoxFieldControl(f, p); });
        add("PopUpBox", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TPopUpBoxFieldControl(f, p); });
        add("ColorBox", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TColorBoxFieldControl(f, p); });
        add("CheckBox", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TCheckBoxFieldControl(f, p); });
        add("RadioButton", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TRadioButtonFieldControl(f, p); });
        // "Image" has only an edit entry, so MakesFieldControl("Image", Search) is false and
        // panelFields drops image fields from search panels.
        add("Image", edit, [](const TModuleFieldClass &f, QWidget *p) { return new TImageFieldControl(f, p); });
        return t;
    }();
    return table;
}

}

TFieldControl *NewFieldControl(const TModuleFieldClass &field, FieldControlMode mode, QWidget *panel)
{
    // The code is compared as a case-sensitive QString, so "text" does not match "Text" and the
    // result is null.
    const auto it = makers().constFind({field.ControlTypeCode, int(mode)});
    // The maker only receives the panel as parent; it does not build the widgets, which
    // TFieldControl::build does later.
    return it == makers().constEnd() ? nullptr : (*it)(field, panel);
}

bool MakesFieldControl(const QString &controlTypeCode, FieldControlMode mode)
{
    return makers().contains({controlTypeCode, int(mode)});
}

void RegisterFieldControl(const QString &controlTypeCode, FieldControlMode mode, FieldControlMaker maker)
{
    // Because insert overwrites, the last registration for a code and mode pair wins.
    makers().insert({controlTypeCode, int(mode)}, std::move(maker));
}

}
