#pragma once
#include "base/qt/ErrorObject.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The wallets open as documents, as the shell hands them to the windows below it: a sync run closes
// them and opens them again afterwards with the passwords they had, the sync report lists the recent
// ones. The shell's document controller is the one implementation.
class OpenWallets {
public:
    // Whether a document came back, and the error when none did.
    using Opened = std::function<void(bool opened, const std::optional<ErrorObject>& error)>;

    virtual ~OpenWallets() = default;

    virtual QList<QUrl> openWalletUrls() const = 0;
    // Closes the document of the wallet with its own closing steps. What the closing has to tell the
    // user (why its backup could not be made) comes back, for the caller's own alert.
    virtual std::optional<QString> closeWallet(const QUrl& url) = 0;
    // Opens the wallet as a shown document, unlocked with the password when it is right (the user
    // is asked when it is empty or wrong); the completion comes once, never inside the call.
    virtual void openWallet(const QUrl& url, const QString& password, Opened completion) = 0;
    // Newest first.
    virtual QList<QUrl> recentWalletUrls() const = 0;
};
