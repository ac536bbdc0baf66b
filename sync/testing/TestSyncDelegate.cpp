/*
 * Plays the user's part in a sync run: a test fills the answer queues beforehand, and the run's
 * questions are answered from them and recorded. Each question first calls the test's hook, then
 * takes the mutex, stores its arguments and pops the front of its own queue, so answers are used
 * in the order they were pushed. The public members have no lock of their own, so a test should
 * touch them directly only while no other thread is asking.
 */
#include "sync/testing/TestSyncDelegate.h"

namespace synctesting {

namespace {

// The next scripted answer, or the one when the script has run out.
template <class Answer>
Answer takeNext(std::deque<Answer>& answers, Answer whenNone)
{
    // front() on an empty deque is undefined behaviour, so the default has to be returned before
    // the queue is touched.
    if (answers.empty())
        return whenNone;
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace

bool TestSyncDelegate::reportProgress(int percent)
{
    std::lock_guard lock(m_mutex);
    progress.push_back(percent);
    // Not a queue: once set, the flag answers each later report the same way until the test clears
    // it.
    return stopRequested;
}

std::optional<bool> TestSyncDelegate::walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                                        const std::wstring& location)
{
    // Called before the lock is taken, because std::mutex is not recursive: a hook that called
    // back into this delegate would otherwise deadlock.
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    createQuestions.emplace_back(walletName, location);
    // The explicit template argument turns false into an optional holding false, a plain no. An
    // empty optional would mean that the user cancelled.
    return takeNext<std::optional<bool>>(createAnswers, false);
}

bool TestSyncDelegate::differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                                      Sync::DifferentWalletAt where)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    mergeQuestions.emplace_back(walletName, location);
    mergeQuestionsAbout.push_back(where);
    return takeNext(mergeAnswers, false);
}

std::optional<std::wstring> TestSyncDelegate::iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    notReadyQuestions.emplace_back(deviceName, retryCount);
    return takeNext(notReadyAnswers, std::optional<std::wstring>());
}

std::optional<std::wstring> TestSyncDelegate::promptForPassword(const std::wstring& displayName, bool lastPasswordWrong)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    passwordQuestions.emplace_back(displayName, lastPasswordWrong);
    return takeNext(passwordAnswers, std::optional<std::wstring>());
}

std::optional<std::wstring>
TestSyncDelegate::promptForLoginPassword(const std::wstring& site, const std::wstring& userName, bool lastPasswordWrong)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    loginPasswordQuestions.push_back({site, userName, lastPasswordWrong});
    return takeNext(loginPasswordAnswers, std::optional<std::wstring>());
}

} // namespace synctesting
