#pragma once
#include "appkit/services/SyncEngineService.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;

// The objectName of the security manager's page on show.
QString currentPageName(QDialog& dialog);

// A cloud wallet that answers from its settings on the next event-loop turn and records every
// call; with `hold` set it answers only when cancelled, and then NO, as the real ones do.
class FakeCloudWallet : public CloudWalletProtocol {
public:
    bool exists = true;
    std::optional<ErrorObject> existError;
    QString password; // empty: none
    QString hint;
    bool hold = false;
    QStringList calls;
    int answersGiven = 0;

    void doesCloudWalletExistWithCompletion(Answer completion) override;
    void doesCloudWalletHavePasswordWithCompletion(Answer completion) override;
    void getHintWithCompletion(HintAnswer completion) override;
    void isPasswordValid(const QString& candidate, Answer completion) override;
    void changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Answer completion) override;
    void cancel() override;

private:
    void later(Answer completion, std::function<void()> answer);

    Answer m_held;
};

// A sync engine whose set-up links every wallet both ways to one cloud target.
class FakeCloudSync : public SyncEngineService {
public:
    void onSoftwareUpdate() override {}
    std::unique_ptr<SyncLinksView> savedSyncLinks() override;

    std::shared_ptr<FakeCloudWallet> cloudWallet = std::make_shared<FakeCloudWallet>();
    int cloudWalletsMade = 0;
};
