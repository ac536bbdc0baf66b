#include "appkit/PassCache.h"

namespace {

void wipe(QString& password)
{
    // detach() first so that no shared copy keeps the characters while this one is overwritten
    // (a copy handed out earlier still holds its own).
    password.detach();
    password.fill(QChar(0));
    password.clear();
}

} // namespace

PassCache& PassCache::appCache()
{
    static PassCache cache;
    return cache;
}

PassCache::~PassCache() { clear(); }

void PassCache::addPassword(const QString& password, const QUrl& url)
{
    removePasswordForUrl(url);
    QString copy(password.isNull() ? QString("") : password);
    copy.detach();
    m_passwords.insert(url, copy);
}

QString PassCache::passwordForWallet(const QUrl& url) const
{
    const auto it = m_passwords.constFind(url);
    return it == m_passwords.constEnd() ? QString() : *it;
}

void PassCache::removePasswordForUrl(const QUrl& url)
{
    auto it = m_passwords.find(url);
    if (it == m_passwords.end())
        return;
    wipe(*it);
    m_passwords.erase(it);
}

QList<QUrl> PassCache::walletUrls() const { return m_passwords.keys(); }

void PassCache::clear()
{
    for (auto& password : m_passwords)
        wipe(password);
    m_passwords.clear();
}
