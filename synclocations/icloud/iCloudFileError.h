#pragma once
#include "base/qt/ErrorObject.h"

// A failed file operation in the cloud-drive folder as an error object: the system's error number
// with its text ("Unknown Error" when there is no number).
ErrorObject iCloudFileError(int errorNumber);

#include <optional>
#include <string>

// The description of an error for a sync message: its text, "Unknown Error" when it has none.
std::wstring iCloudErrorText(const std::optional<ErrorObject>& error);
