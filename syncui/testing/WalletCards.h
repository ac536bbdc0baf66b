#pragma once
#include <QString>

#include <set>
#include <string>

// The names of every card of a wallet file, read through the wallet engine; empty when it does
// not open with the password.
std::set<std::wstring> cardNames(const QString& path, const wchar_t* password);

// A wallet ("Shared") copied by hand to the remote path, then given a card ("Here") the copy lacks.
// Both open with the password. (A card only the copy held could be one deleted here since: the
// first sync would warn.)
void makeWalletsThatDiffer(const QString& path, const QString& remotePath, const wchar_t* password);
