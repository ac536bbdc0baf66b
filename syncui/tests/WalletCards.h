#pragma once
#include <QString>

#include <set>
#include <string>

// The names of every card of a wallet file, read through the wallet engine; empty when it does
// not open with the password.
std::set<std::wstring> cardNames(const QString& path, const wchar_t* password);
