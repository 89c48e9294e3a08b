#pragma once

#include "client/windows/controls/TFieldControl.h"

#include <QString>

#include <functional>

namespace tessaro {

// The control class of each ControlTypeCode, per mode:
//
//   code           search mode                         edit mode
//   "Text"         TTextSearchControl                  TTextFieldControl
//   "IntText"      TTextSearchControl (digits)         TIntTextFieldControl
//   "PasswordText" TTextSearchControl ("*")            TTextFieldControl ("*")
//   "DateBox"      TDateSearchControl                  TDateBoxFieldControl
//   "ComboBox"     TComboSearchControl                 TComboBoxFieldControl
//   "PopUpBox"     TPopUpSearchControl                 TPopUpBoxFieldControl
//   "ColorBox"     TColorSearchControl                 TColorBoxFieldControl
//   "CheckBox"     TComboSearchControl (list)          TCheckBoxFieldControl
//   "RadioButton"  TRadioSearchControl                 TRadioButtonFieldControl
//   "Image"        nothing                             TImageFieldControl
//
// Any other code makes nothing (null). The new object is a child of the panel; its widgets are
// made by TFieldControl::build.
TFieldControl *NewFieldControl(const TModuleFieldClass &field, FieldControlMode mode, QWidget *panel);

// Whether a control type makes something in a mode.
bool MakesFieldControl(const QString &controlTypeCode, FieldControlMode mode);

// A further control type (or another class for one of the codes): later parts may register
// their own.
using FieldControlMaker = std::function<TFieldControl *(const TModuleFieldClass &field, QWidget *panel)>;
void RegisterFieldControl(const QString &controlTypeCode, FieldControlMode mode, FieldControlMaker maker);

}
