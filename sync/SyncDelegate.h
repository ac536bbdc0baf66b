#pragma once
#include <optional>
#include <string>

namespace Sync {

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
    // The wallet at the location is not the one the wallet was last synchronized with: true merges
    // the two as on a first sync (every card of both kept, nothing deleted). Nothing is merged
    // unless the user says so.
    virtual bool differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location);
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

inline bool SyncDelegate::differentWalletShouldWeMergeIt(const std::wstring&, const std::wstring&) { return false; }
inline std::optional<std::wstring> SyncDelegate::promptForLoginPassword(const std::wstring&, const std::wstring&, bool)
{
    return std::nullopt;
}

} // namespace Sync
