#include "SecurityManagerTestSupport.h"

#include "appkit/services/NeighbourServices.h"

#include <QDialog>
#include <QStackedWidget>
#include <QTimer>

QString currentPageName(QDialog& dialog)
{
    auto* pages = dialog.findChild<QStackedWidget*>("pages");
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

void FakeCloudWallet::later(std::function<void()> answer)
{
    if (!hold)
        QTimer::singleShot(0, [answer] { answer(); });
}

void FakeCloudWallet::doesCloudWalletExist(Answer completion)
{
    calls << "doesCloudWalletExist";
    later([this, completion] { completion(exists, existError); });
}

void FakeCloudWallet::doesCloudWalletHavePassword(Answer completion)
{
    calls << "doesCloudWalletHavePassword";
    later([this, completion] { completion(!password.isEmpty(), std::nullopt); });
}

void FakeCloudWallet::getHint(Text completion)
{
    calls << "getHint";
    later([this, completion] { completion(hint, std::nullopt); });
}

void FakeCloudWallet::isPasswordValid(const QString& candidate, Answer completion)
{
    calls << "isPasswordValid " + candidate;
    later([this, candidate, completion] { completion(candidate == password, std::nullopt); });
}

void FakeCloudWallet::changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                                const QString& currentLocalPassword, Done completion)
{
    calls << QString("changeCloudWalletPassword %1 %2 %3 %4")
                 .arg(noPassword ? "YES" : "NO", newPassword, newHint, currentLocalPassword);
    later([completion] { completion(std::nullopt); });
}

namespace {

class CloudTarget : public SyncTarget {
public:
    explicit CloudTarget(FakeCloudSync& sync) : m_sync(sync) {}
    bool isCloud() const override { return true; }
    QString serviceName() const override { return "Dropbox"; }
    std::shared_ptr<CloudWallet> makeCloudWallet(const WalletTargetLink&) override
    {
        ++m_sync.cloudWalletsMade;
        return m_sync.cloudWallet;
    }

private:
    FakeCloudSync& m_sync;
};

class OneLinkSetup : public SyncSetup {
public:
    explicit OneLinkSetup(FakeCloudSync& sync) : m_target(std::make_shared<CloudTarget>(sync)) {}
    void load() override {}
    QList<WalletTargetLink> getWalletTargetLinksForWallet(const QString& walletPath) override
    {
        return {WalletTargetLink{m_target, 0, walletPath, QString()}};
    }

private:
    std::shared_ptr<SyncTarget> m_target;
};

} // namespace

FakeCloudSync::FakeCloudSync() { NeighbourServices::registerSyncEngine(this); }
FakeCloudSync::~FakeCloudSync() { NeighbourServices::registerSyncEngine(nullptr); }

std::unique_ptr<SyncSetup> FakeCloudSync::makeSyncSetup() { return std::make_unique<OneLinkSetup>(*this); }
