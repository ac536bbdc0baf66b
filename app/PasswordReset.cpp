/*
 * Builds the emergency reset URL from a card's keys and, for the way back, checks such a URL,
 * splits its query and passes the four values to the wallet. The URL form of unlockWallet() makes
 * the validity check first; the form with separate keys hands them straight on.
 */
#include "app/PasswordReset.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QUrlQuery>

PasswordReset& PasswordReset::sharedResetMgr()
{
    static PasswordReset manager;
    return manager;
}

QString PasswordReset::urlForPasswordResetWithCard(CardObject& card) const
{
    // One arg() call fills the four places in a single pass, so a key that itself contains "%2"
    // stays as it is.
    return QStringLiteral("kestrin:/resetpassword/?key0=%1&key1=%2&key2=%3&key3=%4")
        .arg(card.key0(), card.key1(), card.key2(), card.key3());
}

bool PasswordReset::isValidResetUrl(const QUrl& url) const
{
    QString path = url.path();
    if (path.endsWith('/'))
        path.chop(1);
    return url.scheme() == QLatin1String("kestrin") && path == QLatin1String("/resetpassword");
}

QHash<QString, QString> PasswordReset::queryValuesForURL(const QUrl& url) const
{
    QHash<QString, QString> values;
    // For "key0=a&&key1" the empty part is skipped and key1 maps to "".
    for (const QString& part : url.query(QUrl::FullyDecoded).split('&', Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split('=');
        values.insert(pieces.value(0), pieces.value(1, QString("")));
    }
    return values;
}

bool PasswordReset::unlockWallet(WalletDatabaseFile& wallet, const QUrl& url) const
{
    if (!isValidResetUrl(url))
        return false;
    const QHash<QString, QString> values = queryValuesForURL(url);
    return unlockWallet(wallet, values.value("key0"), values.value("key1"), values.value("key2"), values.value("key3"));
}

bool PasswordReset::unlockWallet(WalletDatabaseFile& wallet, const QString& key0, const QString& key1,
                                 const QString& key2, const QString& key3) const
{
    return wallet.emergencyUnlockWithKey0(key0, key1, key2, key3);
}
