/*
 * Copies a cache's passwords at construction into pairs of local path and password, and answers
 * lookups from those pairs alone, so later changes to the cache do not show here.
 */
#include "syncui/run/SyncRunPasswords.h"

#include "appkit/PassCache.h"

#include <QUrl>

SyncRunPasswords::SyncRunPasswords(const PassCache& cache)
{
    for (const QUrl& url : cache.walletUrls()) {
        DBWallet::KeptPassword password;
        password.assign(cache.passwordForWallet(url).toStdWString().c_str());
        m_passwords.emplace_back(url.toLocalFile(), password);
    }
}

QStringList SyncRunPasswords::walletPaths() const
{
    QStringList paths;
    for (const auto& [path, password] : m_passwords)
        paths << path;
    return paths;
}

DBWallet::KeptPassword SyncRunPasswords::passwordForWallet(const QString& walletPath) const
{
    // Paths must match exactly, case included; an unknown path gets a default-constructed
    // password.
    for (const auto& [path, password] : m_passwords)
        if (path == walletPath)
            return password;
    return {};
}
