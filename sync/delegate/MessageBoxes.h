#pragma once
#include "sync/delegate/StepCounter.h"
#include "sync/delegate/SyncDelegate.h"

#include <string>

namespace Sync {

// Answers of the yes/no question.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
// The user cancelled the run instead of answering.
constexpr int kAnswerCancel = 2;

// The questions the engine asks the user during a run.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int walletDoesntExistShouldWeCreateIt(const wchar_t* walletName, const wchar_t* locationName) = 0;
    // The text stays valid until the next question; null when the user gave up or no one can be
    // asked. An empty text asks to look for the device again.
    virtual const wchar_t* iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount) = 0;
    // Whether to merge a different wallet of the same name as on a first sync; no unless asked.
    virtual int differentWalletShouldWeMergeIt(const wchar_t* walletName, const wchar_t* locationName,
                                               DifferentWalletAt where);
};

// The run's message boxes: each question goes to the sync delegate while the progress is paused.
class DelegateMessageBoxes : public MessageBoxes {
public:
    DelegateMessageBoxes(SyncDelegate* delegate, SharedStepCounter steps);

    int walletDoesntExistShouldWeCreateIt(const wchar_t* walletName, const wchar_t* locationName) override;
    const wchar_t* iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount) override;
    int differentWalletShouldWeMergeIt(const wchar_t* walletName, const wchar_t* locationName,
                                       DifferentWalletAt where) override;

private:
    SyncDelegate* m_delegate;
    std::wstring m_lastAnswer;
    SharedStepCounter m_steps;
};

} // namespace Sync
