#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/CloudWalletProtocol.h"

#include <QString>

#include <optional>

// Unpacking a downloaded cloud wallet into the wallet file the user chose.

// The path a cloud wallet downloaded to a path is unpacked at: its extension made "wlt".
QString extractionPathFor(const QString& downloadedPath);
// Moves the unpacked wallet to the chosen path; the error when it cannot (the unpacked file is
// removed then).
std::optional<ErrorObject> moveExtractedWallet(const QString& extractedPath, const QString& walletPath);
// Unpacks a cloud-drive wallet (a cloud service cache's) with its password and moves it to the
// path; answers false without error for a wallet of another kind.
void extractCloudServiceWallet(CloudWalletProtocol* cloudWallet, const QString& walletPath, const QString& password,
                               CloudWalletProtocol::Answer completion);
