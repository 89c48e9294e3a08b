#pragma once

namespace tessaro {

// Connects the generated "PopUpBox" inputs to the selection lists (FieldControlHooks.h,
// setPopUpHandler): search inputs choose a record of the referenced module and search again,
// edit inputs write the chosen record into their data source's row, summary fields edit their
// related list. Parent-document actions belong to document windows and do nothing here.
void InstallSelectionHooks();

}
