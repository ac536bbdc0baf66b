#pragma once
#include "base/FolderSystem.h"

#include <cstdint>

// The program's own data folders. "Application Support" is the user's data folder
// (XDG_DATA_HOME, by default ~/.local/share); a desktop user has no writable machine-wide folder,
// so the "local" folders live there too. Folder paths are wide texts in buffers of
// kFolderPathSize characters.
using cpplib::FolderKind;
using cpplib::kFolderPathSize;

// The folder of the kind, with the sub-path (or null) appended. The Application Support folder is
// made when missing; with `create`, every missing level is made too. False for an unknown kind,
// when a level cannot be made or the path does not fit; the buffer then holds what was built.
bool getStandardFolderPath(FolderKind kind, wchar_t* buffer, const wchar_t* subPath, bool create);
// Application Support / "Velmo Software" / "Kestrin" / "Images" or "Tandrel".
bool getImagesFolderPath(wchar_t* buffer, bool create);
bool getSyncFolderPath(wchar_t* buffer, bool create);

// The user's and the local Application Support folder; false when no folder can be named.
bool getUserApplicationSupportFolder(wchar_t* buffer, int size);
bool getLocalApplicationSupportFolder(wchar_t* buffer, int size);
// Where the debug-log streams write: XDG_STATE_HOME (by default ~/.local/state) /
// "Velmo Software" / "Kestrin"; not made here.
bool getDebugLogFolder(wchar_t* buffer, int size);
