/*
 * Puts the engine's questions to the sync delegate and turns its answers into the codes or text
 * the engine expects. Each question first checks that there is a delegate, then holds the progress
 * paused until the answer is back, and passes null names on as empty ones.
 */
#include "sync/delegate/MessageBoxes.h"

#include "sync/delegate/SyncDelegate.h"

namespace Sync {

namespace {

// Pauses the progress for the life of the object.
class Pause {
public:
    // The flag is not a count: if two pauses on one counter overlap, the first to end lets the
    // progress run again.
    explicit Pause(StepCounter* steps) : m_steps(steps)
    {
        if (m_steps)
            m_steps->paused = true;
    }
    ~Pause()
    {
        if (m_steps)
            m_steps->paused = false;
    }

private:
    StepCounter* m_steps;
};

} // namespace

// The delegate is not owned and must outlive this object, while the shared counter is kept alive
// by it.
DelegateMessageBoxes::DelegateMessageBoxes(SyncDelegate* delegate, SharedStepCounter steps)
    : m_delegate(delegate), m_steps(std::move(steps))
{}

int DelegateMessageBoxes::walletDoesntExistShouldWeCreateIt(const wchar_t* walletName, const wchar_t* locationName)
{
    if (!m_delegate)
        return kAnswerNo;
    Pause pause(m_steps.get());
    const std::optional<bool> create =
        m_delegate->walletDoesntExistShouldWeCreateIt(walletName ? walletName : L"", locationName ? locationName : L"");
    // No answer cancels the run, whereas a missing delegate above only declines the new wallet.
    if (!create)
        return kAnswerCancel;
    return *create ? kAnswerYes : kAnswerNo;
}

int MessageBoxes::differentWalletShouldWeMergeIt(const wchar_t*, const wchar_t*, DifferentWalletAt)
{
    return kAnswerNo;
}

int DelegateMessageBoxes::differentWalletShouldWeMergeIt(const wchar_t* walletName, const wchar_t* locationName,
                                                         DifferentWalletAt where)
{
    if (!m_delegate)
        return kAnswerNo;
    Pause pause(m_steps.get());
    return m_delegate->differentWalletShouldWeMergeIt(walletName ? walletName : L"", locationName ? locationName : L"",
                                                      where)
               ? kAnswerYes
               : kAnswerNo;
}

const wchar_t* DelegateMessageBoxes::iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount)
{
    m_lastAnswer.clear();
    // With no one to ask, the search for the device ends: an empty address would ask again forever.
    if (!m_delegate)
        return nullptr;
    Pause pause(m_steps.get());
    const std::optional<std::wstring> answer = m_delegate->iPhoneNotReady(deviceName ? deviceName : L"", retryCount);
    if (!answer)
        return nullptr;
    // The member keeps the text alive after the return, since the caller gets a bare pointer; an
    // empty answer is still a non-null pointer, so it stays distinct from giving up.
    m_lastAnswer = *answer;
    return m_lastAnswer.c_str();
}

} // namespace Sync
