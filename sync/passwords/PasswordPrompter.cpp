/*
 * Answers password requests from earlier answers where it can and through the delegate where it
 * cannot. Typed answers are found by display name first; the wallet name, which can also be
 * preloaded, is the fallback. A forced request skips both lookups.
 */
#include "sync/passwords/PasswordPrompter.h"

#include "base/SecureWipe.h"
#include "sync/delegate/SyncDelegate.h"

namespace Sync {

bool WalletPasswordPrompter::getPassword(const wchar_t* walletName, const wchar_t* displayName, bool forceAsk,
                                         DBWallet::KeptPassword& password)
{
    if (!forceAsk && knownPassword(walletName, displayName, password))
        return true;
    const std::wstring display = displayName ? displayName : L"";
    const std::wstring name = walletName ? walletName : L"";
    DBWallet::KeptPassword answer = prompt(display.c_str(), forceAsk);
    // An empty answer counts as none given. The display name's entry goes too, so a later unforced
    // call falls back to the wallet name's password or asks again.
    if (answer.c_str()[0] == 0) {
        m_byDisplayName.erase(display);
        return false;
    }
    m_typed.push_back(answer);
    m_byDisplayName[display] = answer;
    // The first password under a wallet name stays. With "a" preloaded and "b" typed when forced,
    // later calls get "b" by display name, and "a" only once that entry is erased.
    if (!m_byName.count(name))
        m_byName[name] = answer;
    password = answer;
    return true;
}

bool WalletPasswordPrompter::knownPassword(const wchar_t* walletName, const wchar_t* displayName,
                                           DBWallet::KeptPassword& password) const
{
    if (const auto known = m_byDisplayName.find(displayName ? displayName : L""); known != m_byDisplayName.end()) {
        password = known->second;
        return true;
    }
    if (const auto known = m_byName.find(walletName ? walletName : L""); known != m_byName.end()) {
        password = known->second;
        return true;
    }
    return false;
}

void WalletPasswordPrompter::preload(const wchar_t* walletName, const wchar_t* password)
{
    // Unlike a typed answer, this replaces a password already held for the name.
    m_byName[walletName ? walletName : L""].assign(password);
}

DBWallet::KeptPassword WalletPasswordPrompter::promptForLogin(const wchar_t*, const wchar_t*, bool) { return {}; }

namespace {

DBWallet::KeptPassword keptAnswer(std::optional<std::wstring> answer)
{
    DBWallet::KeptPassword password;
    if (answer) {
        password.assign(answer->c_str());
        // The delegate's text is wiped once copied, so this function leaves the password only in
        // the KeptPassword it returns.
        cpplib::secureWipe(answer->data(), answer->size() * sizeof(wchar_t));
    }
    return password;
}

} // namespace

DBWallet::KeptPassword PasswordPrompter::prompt(const wchar_t* displayName, bool lastPasswordWrong)
{
    // With no delegate the answer is empty, which getPassword treats as a prompt left unanswered.
    if (!m_delegate)
        return {};
    return keptAnswer(m_delegate->promptForPassword(displayName ? displayName : L"", lastPasswordWrong));
}

DBWallet::KeptPassword PasswordPrompter::promptForLogin(const wchar_t* site, const wchar_t* userName,
                                                        bool lastPasswordWrong)
{
    if (!m_delegate)
        return {};
    return keptAnswer(
        m_delegate->promptForLoginPassword(site ? site : L"", userName ? userName : L"", lastPasswordWrong));
}

} // namespace Sync
