#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace synctesting {

// Name -> (category name, notes) of every card of a wallet file, read with the password; empty when
// it does not open.
std::map<std::wstring, std::pair<std::wstring, std::wstring>> contentOf(const std::wstring& path,
                                                                        const wchar_t* password);
// Whether the wallet file opens and unlocks with the password.
bool opensWith(const std::wstring& path, const wchar_t* password);

} // namespace synctesting

namespace synctesting {

// The cards of a wallet file that fail the engine's card check, as "name: code"; a wallet that does
// not open with the password gives one entry saying so.
std::vector<std::wstring> cardCheckFailures(const std::wstring& path, const wchar_t* password);

} // namespace synctesting
