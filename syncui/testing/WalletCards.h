#pragma once
#include <QString>

#include <set>
#include <string>

// The names of every card of a wallet file, read through the wallet engine; empty when it does
// not open with the password.
std::set<std::wstring> cardNames(const QString& path, const wchar_t* password);

// A wallet ("Shared") and its copy at the remote path, each of which then gained a card since they
// parted: "Here" in the wallet, "There" in the copy. Both open with the password.
void makeWalletsThatDiffer(const QString& path, const QString& remotePath, const wchar_t* password);
