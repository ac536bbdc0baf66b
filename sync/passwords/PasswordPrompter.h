#pragma once
#include "walletdb/KeptPassword.h"

#include <map>
#include <string>
#include <vector>

namespace Sync {

class SyncDelegate;

// Where every wallet view of a run gets a password to unlock its wallet: the passwords already
// given (by the wallet's display name, then by its name), else the user's answer.
class WalletPasswordPrompter {
public:
    virtual ~WalletPasswordPrompter() = default;

    // Asks the user; an empty answer means the user gave up.
    virtual DBWallet::KeptPassword prompt(const wchar_t* displayName, bool lastPasswordWrong) = 0;

    // False when the user gave up.
    bool getPassword(const wchar_t* walletName, const wchar_t* displayName, bool forceAsk,
                     DBWallet::KeptPassword& password);
    // The password getPassword answers first without asking, when there is one.
    bool knownPassword(const wchar_t* walletName, const wchar_t* displayName, DBWallet::KeptPassword& password) const;
    // A password known before the run, by wallet name.
    void preload(const wchar_t* walletName, const wchar_t* password);
    // Every answer the user typed in this run, right or wrong for the file it was asked for, oldest
    // first: a wallet that took another file's key ring opens with a password typed for that one.
    const std::vector<DBWallet::KeptPassword>& typedAnswers() const { return m_typed; }

    // Asks the user for the password of a log-in a server refused (SyncDelegate's
    // promptForLoginPassword); empty when the user gave up or no one can be asked.
    virtual DBWallet::KeptPassword promptForLogin(const wchar_t* site, const wchar_t* userName, bool lastPasswordWrong);

private:
    std::map<std::wstring, DBWallet::KeptPassword> m_byDisplayName;
    std::map<std::wstring, DBWallet::KeptPassword> m_byName;
    std::vector<DBWallet::KeptPassword> m_typed;
};

// The run's prompter: it asks the sync delegate.
class PasswordPrompter : public WalletPasswordPrompter {
public:
    explicit PasswordPrompter(SyncDelegate* delegate) : m_delegate(delegate) {}

    DBWallet::KeptPassword prompt(const wchar_t* displayName, bool lastPasswordWrong) override;
    DBWallet::KeptPassword promptForLogin(const wchar_t* site, const wchar_t* userName,
                                          bool lastPasswordWrong) override;

private:
    SyncDelegate* m_delegate;
};

} // namespace Sync
