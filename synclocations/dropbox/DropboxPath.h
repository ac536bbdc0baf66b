#pragma once
#include <QString>

// The Dropbox path of a wallet name: the extension replaced by "cwlt", in the root
// ("Home.wlt" -> "/Home.cwlt").
QString dropboxPathForWalletName(const QString& walletName);

// Whether a listed name is a cloud wallet's: its extension is exactly "cwlt".
bool isCloudWalletName(const QString& name);
