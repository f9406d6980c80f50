// The program's string table: texts by resource identifier, as
// LoadString gives them, and the message box the program shows them in.
#pragma once

#include <QString>

#include "com/types.h"
#include "win/modal.h"  // the MB_ flags and ID answers

// Command identifiers the string table and the menus share.
#define ID_MBX_SET 32773       // "MO-BRIX設定" (application settings)
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601     // project selection
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define AFX_IDS_APP_TITLE 57344
#define AFX_IDS_IDLEMESSAGE 57345

namespace win {

// The text of string `id`; empty for an identifier the table does not hold.
QString LoadResourceString(UINT id);

// The prompt of a command string "status text\ntooltip": part 0 or part 1
// (the whole text as status text when it has no line break).
QString PromptPart(UINT id, int part);

// A message box captioned with the application title (string 57344,
// "MO-BRIX") showing exactly the MB_ flags given (no icon is added).
int AppMessageBox(const QString& text, UINT flags);
int AppMessageBox(UINT stringId, UINT flags);

}  // namespace win
