/*
 * Builds the four functions that keep, find and forget FTP passwords, backed by the keychain and
 * by a holder in memory. A save tries the keychain only; if that fails, the caller is told and can
 * put the password in the holder through the fourth function. A lookup asks the holder first and
 * the keychain only when nothing is held.
 */
#include "program/FtpKeychainPasswords.h"

#include "appkit/Keychain.h"
#include "base/SecureWipe.h"

#include <map>
#include <memory>
#include <mutex>

namespace FtpKeychainPasswords {

namespace {

Keychain::Address addressOf(const QString& account) { return {service, account, QString()}; }

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The passwords the keyring could not keep, held until the program quits. The sync thread and the
// windows reach them both.
class UntilQuit {
public:
    UntilQuit() = default;
    UntilQuit(const UntilQuit&) = delete;
    UntilQuit& operator=(const UntilQuit&) = delete;
    ~UntilQuit()
    {
        for (auto& [account, password] : m_passwords)
            wipe(password);
    }

    void keep(const QString& account, const QString& password)
    {
        const std::lock_guard lock(m_mutex);
        // A new account gets an empty entry here; an older password is wiped before the new one
        // takes its place.
        QByteArray& kept = m_passwords[account];
        wipe(kept);
        kept = password.toUtf8();
    }

    // Null when none is held.
    QString find(const QString& account) const
    {
        const std::lock_guard lock(m_mutex);
        const auto held = m_passwords.find(account);
        // The text is copied out under the lock, so a later keep or forget cannot wipe it while
        // the caller uses it.
        return held == m_passwords.end() ? QString() : QString::fromUtf8(held->second);
    }

    void forget(const QString& account)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto held = m_passwords.find(account); held != m_passwords.end()) {
            wipe(held->second);
            m_passwords.erase(held);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, QByteArray> m_passwords;
};

bool keep(UntilQuit& untilQuit, const QString& account, const QString& password, QString* why)
{
    QByteArray bytes = password.toUtf8();
    const Keychain::Result result =
        Keychain::store(addressOf(account), bytes, QStringLiteral("Kestrin FTP folder ") + account);
    wipe(bytes);
    if (result.ok()) {
        // The keyring has it now: nothing older answers in its place.
        untilQuit.forget(account);
        return true;
    }
    // A failure leaves the holder as it was, so a password held earlier still answers.
    if (why)
        *why = Keychain::errorWithStatus(result).localizedDescription();
    return false;
}

QString find(const UntilQuit& untilQuit, const QString& account, QString* why)
{
    // The one typed last, which the keyring could not take, is newer than anything it holds.
    QString held = untilQuit.find(account);
    if (!held.isNull())
        return held;
    QByteArray bytes;
    const Keychain::Result result = Keychain::copyData(addressOf(account), bytes);
    if (result.ok()) {
        QString password = QString::fromUtf8(bytes);
        wipe(bytes);
        return password;
    }
    // A missing item is an ordinary answer: a null string with why left alone. Other failures also
    // fill why.
    if (why && result.status != Keychain::statusItemNotFound)
        *why = Keychain::errorWithStatus(result).localizedDescription();
    return QString();
}

void forget(UntilQuit& untilQuit, const QString& account)
{
    // Both places are cleared, or a held password would still answer the next find.
    untilQuit.forget(account);
    Keychain::remove(addressOf(account));
}

} // namespace

Sync::FtpPasswords make()
{
    // The functions share ownership, so the holder lives until the last copy of them is gone; each
    // call of make starts with an empty one.
    const auto untilQuit = std::make_shared<UntilQuit>();
    return {[untilQuit](const QString& account, const QString& password, QString* why) {
                return keep(*untilQuit, account, password, why);
            },
            [untilQuit](const QString& account, QString* why) { return find(*untilQuit, account, why); },
            [untilQuit](const QString& account) { forget(*untilQuit, account); },
            [untilQuit](const QString& account, const QString& password) { untilQuit->keep(account, password); }};
}

} // namespace FtpKeychainPasswords
