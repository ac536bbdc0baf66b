#include "sync/testing/TestSyncDelegate.h"

namespace synctesting {

bool TestSyncDelegate::reportProgress(int percent)
{
    std::lock_guard lock(m_mutex);
    progress.push_back(percent);
    return stopRequested;
}

bool TestSyncDelegate::walletDoesntExistShouldWeCreateIt(const std::wstring& walletName, const std::wstring& location)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    createQuestions.emplace_back(walletName, location);
    if (createAnswers.empty())
        return false;
    const bool answer = createAnswers.front();
    createAnswers.pop_front();
    return answer;
}

bool TestSyncDelegate::differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    mergeQuestions.emplace_back(walletName, location);
    if (mergeAnswers.empty())
        return false;
    const bool answer = mergeAnswers.front();
    mergeAnswers.pop_front();
    return answer;
}

std::optional<std::wstring> TestSyncDelegate::iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    notReadyQuestions.emplace_back(deviceName, retryCount);
    if (notReadyAnswers.empty())
        return std::nullopt;
    std::optional<std::wstring> answer = notReadyAnswers.front();
    notReadyAnswers.pop_front();
    return answer;
}

std::optional<std::wstring> TestSyncDelegate::promptForPassword(const std::wstring& displayName, bool lastPasswordWrong)
{
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    passwordQuestions.emplace_back(displayName, lastPasswordWrong);
    if (passwordAnswers.empty())
        return std::nullopt;
    std::optional<std::wstring> answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    return answer;
}

} // namespace synctesting
