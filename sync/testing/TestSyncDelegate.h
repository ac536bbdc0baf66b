#pragma once
#include "sync/delegate/SyncDelegate.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace synctesting {

// A sync delegate with scripted answers that records every question. When the scripts run out it
// answers no, gives up the password and does not stop the run.
class TestSyncDelegate : public Sync::SyncDelegate {
public:
    bool reportProgress(int percent) override;
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                          const std::wstring& location) override;
    bool differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                        Sync::DifferentWalletAt where) override;
    std::optional<std::wstring> iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount) override;
    std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong) override;
    std::optional<std::wstring> promptForLoginPassword(const std::wstring& site, const std::wstring& userName,
                                                       bool lastPasswordWrong) override;

    // No answer: the user cancelled the run instead.
    std::deque<std::optional<bool>> createAnswers;
    std::deque<bool> mergeAnswers;
    std::deque<std::optional<std::wstring>> passwordAnswers;
    std::deque<std::optional<std::wstring>> notReadyAnswers;
    std::deque<std::optional<std::wstring>> loginPasswordAnswers;
    bool stopRequested = false;
    // Called inside every question, before it is answered.
    std::function<void()> whileAsking;

    std::vector<int> progress;
    std::vector<std::pair<std::wstring, std::wstring>> createQuestions;
    std::vector<std::pair<std::wstring, std::wstring>> mergeQuestions;
    // Which file each of those questions was about.
    std::vector<Sync::DifferentWalletAt> mergeQuestionsAbout;
    std::vector<std::pair<std::wstring, unsigned>> notReadyQuestions;
    std::vector<std::pair<std::wstring, bool>> passwordQuestions;
    struct LoginQuestion {
        std::wstring site;
        std::wstring userName;
        bool lastPasswordWrong;
    };
    std::vector<LoginQuestion> loginPasswordQuestions;

private:
    std::mutex m_mutex;
};

} // namespace synctesting
