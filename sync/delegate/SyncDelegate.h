#pragma once
#include <optional>
#include <string>

namespace Sync {

// Which file of a pair is not the wallet the link was last synchronized with: the location's, or the
// wallet at the link's path on this computer (the linked one renamed, moved or replaced).
enum class DifferentWalletAt { Location, ThisComputer };

// What a sync run asks of the application. Calls arrive on the sync and progress threads; the
// application answers them on its own thread.
class SyncDelegate {
public:
    virtual ~SyncDelegate() = default;

    // 0-100; true asks the run to stop.
    virtual bool reportProgress(int percent) = 0;
    // No answer: the user cancelled the run (the link is left as it is, not switched off).
    virtual std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                                  const std::wstring& location) = 0;
    // The wallet at the location (`walletName` the local wallet's name), or the one at the link's
    // path here (`walletName` its path), is not the one the link was last synchronized with: true
    // merges the two as on a first sync (every card of both kept, nothing deleted). Nothing is
    // merged unless the user says so.
    virtual bool differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                                DifferentWalletAt where);
    // Empty: try again; an address: try that one; no answer: the user gave up.
    virtual std::optional<std::wstring> iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount) = 0;
    // No answer: the user gave up.
    virtual std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong) = 0;
    // The password with which the user logs in to a server that refused the log-in (an "ftp:"
    // folder's): the server's address, without password or file, and the user name. No answer: the
    // user gave up; a delegate that shows no windows never answers.
    virtual std::optional<std::wstring> promptForLoginPassword(const std::wstring& site, const std::wstring& userName,
                                                               bool lastPasswordWrong);
};

inline bool SyncDelegate::differentWalletShouldWeMergeIt(const std::wstring&, const std::wstring&, DifferentWalletAt)
{
    return false;
}
inline std::optional<std::wstring> SyncDelegate::promptForLoginPassword(const std::wstring&, const std::wstring&, bool)
{
    return std::nullopt;
}

} // namespace Sync
