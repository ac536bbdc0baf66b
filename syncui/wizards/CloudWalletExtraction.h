#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <optional>

// Unpacking a downloaded cloud wallet into the wallet file the user chose.

// The path a cloud wallet downloaded to a path is unpacked at: its extension made "wlt".
QString extractionPathFor(const QString& downloadedPath);
// Moves the unpacked wallet to the chosen path; the error when it cannot (the unpacked file is
// removed then).
std::optional<ErrorObject> moveExtractedWallet(const QString& extractedPath, const QString& walletPath);
