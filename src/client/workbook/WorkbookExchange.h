#pragma once

#include <QString>

namespace tessaro {

class TfrmBaseData;

namespace workbook {

// Connects the windows to the workbook exchange: the document window prints through its print
// template and exports its list page, and template menus write default templates. Called once
// at start-up.
void InstallWorkbookExchange();

// The list window's export: the grid as shown (the "PrintingCount" column left out), titled with
// the window caption. The path written, "" when cancelled or failed.
QString ExportListWindow(TfrmBaseData *form);

// The list window's print. Lists with a "PrintingCount" column print labels through the
// module's print template, each listed row as many times as its count; other lists say to
// print from a spreadsheet program. True when printed.
bool PrintListWindow(TfrmBaseData *form);

}
}
