#include "program/SyncEngine.h"

#include "program/SavedSyncLinks.h"
#include "synclocations/clouddrive/CloudWalletProtocol.h"

namespace {

// A cloud wallet of the sync locations answering the security manager's questions.
class LinkedCloudWallet : public CloudWallet {
public:
    explicit LinkedCloudWallet(std::shared_ptr<CloudWalletProtocol> wallet) : m_wallet(std::move(wallet)) {}

    void doesCloudWalletExist(Answer completion) override
    {
        m_wallet->doesCloudWalletExistWithCompletion(std::move(completion));
    }
    void doesCloudWalletHavePassword(Answer completion) override
    {
        m_wallet->doesCloudWalletHavePasswordWithCompletion(std::move(completion));
    }
    void getHint(Text completion) override { m_wallet->getHintWithCompletion(std::move(completion)); }
    void isPasswordValid(const QString& password, Answer completion) override
    {
        m_wallet->isPasswordValid(password, std::move(completion));
    }
    void changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Done completion) override
    {
        m_wallet->changeCloudWalletPassword(
            noPassword, newPassword, newHint, currentLocalPassword,
            [completion = std::move(completion)](bool, const std::optional<ErrorObject>& error) {
                if (completion)
                    completion(error);
            });
    }
    void cancel() override { m_wallet->cancel(); }

private:
    std::shared_ptr<CloudWalletProtocol> m_wallet;
};

class LinkedTarget : public SyncTarget {
public:
    explicit LinkedTarget(SavedSyncLinks::Link link) : m_link(std::move(link)) {}

    bool isCloud() const override { return m_link.isCloud; }
    QString serviceName() const override { return m_link.serviceName; }
    std::shared_ptr<CloudWallet> makeCloudWallet(const WalletTargetLink&) override
    {
        std::shared_ptr<CloudWalletProtocol> wallet = m_link.makeCloudWallet();
        return wallet ? std::make_shared<LinkedCloudWallet>(std::move(wallet)) : nullptr;
    }

private:
    SavedSyncLinks::Link m_link;
};

class SavedSetup : public SyncSetup {
public:
    void load() override { m_links.load(); }
    QList<WalletTargetLink> getWalletTargetLinksForWallet(const QString& walletPath) override
    {
        QList<WalletTargetLink> links;
        for (SavedSyncLinks::Link& saved : m_links.linksOfWallet(walletPath)) {
            WalletTargetLink link;
            link.direction = saved.direction;
            link.walletPath = saved.walletPath;
            link.walletFileName = walletPath.section('/', -1);
            link.target = std::make_shared<LinkedTarget>(std::move(saved));
            links << link;
        }
        return links;
    }

private:
    SavedSyncLinks m_links;
};

} // namespace

void SyncEngine::onSoftwareUpdate() { tellSyncEngineOfSoftwareUpdate(); }

std::unique_ptr<SyncSetup> SyncEngine::makeSyncSetup() { return std::make_unique<SavedSetup>(); }
