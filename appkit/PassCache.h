#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

// The in-memory passwords of wallets, by the wallet's file URL: the application's cache of the open
// documents (a sync run keeps one of its own). Nothing is written to disk; a password's characters
// are overwritten before it is dropped. Main thread only.
class PassCache {
public:
    static PassCache& appCache();

    PassCache() = default;
    ~PassCache();
    PassCache(const PassCache&) = delete;
    PassCache& operator=(const PassCache&) = delete;

    // A null password is stored as "".
    void addPassword(const QString& password, const QUrl& url);
    // Null when the URL has none.
    QString passwordForWallet(const QUrl& url) const;
    void removePasswordForUrl(const QUrl& url);
    QList<QUrl> walletUrls() const;
    void clear();

private:
    QHash<QUrl, QString> m_passwords;
};
