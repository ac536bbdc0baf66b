#pragma once
#include "app/WalletDocumentController.h"
#include "appkit/services/OpenWallets.h"

// The open wallets of the document controller a test makes after the sync windows it hands these
// to (the last one made); none are open while there is none.
class CurrentDocuments : public OpenWallets {
public:
    QList<QUrl> openWalletUrls() const override
    {
        const WalletDocumentController* documents = WalletDocumentController::shared();
        return documents ? documents->openWalletUrls() : QList<QUrl>();
    }
    std::optional<QString> closeWallet(const QUrl& url) override
    {
        if (WalletDocumentController* documents = WalletDocumentController::shared())
            return documents->closeWallet(url);
        return std::nullopt;
    }
    void openWallet(const QUrl& url, const QString& password, Opened completion) override
    {
        if (WalletDocumentController* documents = WalletDocumentController::shared())
            documents->openWallet(url, password, std::move(completion));
    }
    QList<QUrl> recentWalletUrls() const override
    {
        const WalletDocumentController* documents = WalletDocumentController::shared();
        return documents ? documents->recentWalletUrls() : QList<QUrl>();
    }
};
