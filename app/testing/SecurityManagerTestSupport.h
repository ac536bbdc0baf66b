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
// call; with `hold` set it never answers.
class FakeCloudWallet : public CloudWallet {
public:
    bool exists = true;
    std::optional<ErrorObject> existError;
    QString password; // empty: none
    QString hint;
    bool hold = false;
    QStringList calls;

    void doesCloudWalletExist(Answer completion) override;
    void doesCloudWalletHavePassword(Answer completion) override;
    void getHint(Text completion) override;
    void isPasswordValid(const QString& candidate, Answer completion) override;
    void changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Done completion) override;
    void cancel() override { calls << "cancel"; }

private:
    void later(std::function<void()> answer);
};

// A sync engine whose set-up links every wallet both ways to one cloud target, registered for
// the life of the object.
class FakeCloudSync : public SyncEngineService {
public:
    FakeCloudSync();
    ~FakeCloudSync() override;
    void onSoftwareUpdate() override {}
    std::unique_ptr<SyncSetup> makeSyncSetup() override;

    std::shared_ptr<FakeCloudWallet> cloudWallet = std::make_shared<FakeCloudWallet>();
    int cloudWalletsMade = 0;
};
