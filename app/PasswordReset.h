#pragma once
#include <QHash>
#include <QString>
#include <QUrl>

class CardObject;
class WalletDatabaseFile;

// The emergency reset URL that the reset card's QR code carries, and the rules by which a reader
// takes the four keys back out of it. Keeps no state.
class PasswordReset {
public:
    static PasswordReset& sharedResetMgr();

    // "kestrin:/resetpassword/?key0=…&key1=…&key2=…&key3=…" with the card's keys as they are.
    QString urlForPasswordResetWithCard(CardObject& card) const;
    // Scheme "kestrin" and path "/resetpassword" (a trailing "/" is not part of it).
    bool isValidResetUrl(const QUrl& url) const;
    // The query split at "&" and each part at "=" (key: the first piece, value: the second, ""
    // when there is none); a later duplicate wins.
    QHash<QString, QString> queryValuesForURL(const QUrl& url) const;
    // False for an invalid reset URL; else the wallet's answer to the four keys.
    bool unlockWallet(WalletDatabaseFile& wallet, const QUrl& url) const;
    bool unlockWallet(WalletDatabaseFile& wallet, const QString& key0, const QString& key1, const QString& key2,
                      const QString& key3) const;
};
