#pragma once
#include "base/qt/ErrorObject.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CloudServiceSyncSetupWindow;
class SyncSetup;

// What the cloud wizard's flows (the account, fetching a cloud wallet, the first sync) may do with
// the wizard's sheet: its pages and the set-up it edits. Each flow keeps its own part of the set-up's
// state; what one hands the next goes through the wizard.
class CloudWizardSteps {
public:
    // The pages, by their fixed numbers.
    enum Page : int32_t {
        kNoPage = -1,
        kWelcomePage = 0,
        kCloudAccountsPage = 1,
        kChooseWalletPage = 2,
        kLocationNamePage = 3,
        kSyncingPage = 4,
        kCloudWalletsPage = 5,
        kPasswordPage = 6,
        kWaitingPage = 7,
        kCompletePage = 8,
    };

    // A text of the wizard's pages, translated as the wizard's own.
    static QString wizardText(const char* text)
    {
        return QCoreApplication::translate("CloudServiceSyncSetupController", text);
    }

    // The pages while the sheet is shown; null after.
    virtual CloudServiceSyncSetupWindow* pages() const = 0;
    virtual int32_t currentTab() const = 0;
    // The caller's set-up, which outlives the sheet.
    virtual SyncSetup& syncSetup() const = 0;

    virtual void showCloudServiceSetupTab(int32_t page) = 0;
    // The page before, or the end of the wizard when there was none.
    virtual void returnToPreviousTab() = 0;
    // Drops the service's connections: no answer of a request made before is taken any more.
    virtual void dropServiceConnection() = 0;
    virtual void cancelSetup() = 0;
    virtual void presentError(const ErrorObject& error) = 0;
    // An alert as a sheet of the wizard; 1000 for the first button.
    virtual int showAlert(const QString& title, const QString& message, const QString& defaultButton,
                          const QString& secondButton = QString()) = 0;

    void cancelSetupWithError(const std::optional<ErrorObject>& error)
    {
        if (error)
            presentError(*error);
        cancelSetup();
    }

    // A completion that runs only while the wizard lives and has not dropped the request since.
    template <class... Args>
    std::function<void(Args...)> guarded(std::function<void(Args...)> body)
    {
        return [waiting = stillWaiting(), body = std::move(body)](Args... args) {
            if (waiting())
                body(args...);
        };
    }

protected:
    ~CloudWizardSteps() = default;
    // Whether an answer to a request made now is still wanted when it comes.
    virtual std::function<bool()> stillWaiting() = 0;
};
