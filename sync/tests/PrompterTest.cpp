/*
 * Plays the user with a scripted delegate to check how remembered passwords and questions work
 * together, and how message boxes hand answers back. A test queues answers in TestSyncDelegate,
 * makes a call, then compares the result and the questions the delegate recorded. The prompter
 * looks under the display name first, then under the wallet name, and asks only when both fail or
 * the question is forced.
 */
#include "sync/delegate/MessageBoxes.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/TestSyncDelegate.h"

#include <gtest/gtest.h>

using namespace Sync;
using synctesting::TestSyncDelegate;

namespace {

// Copies the password out as a std::wstring, because the KeptPassword ends with this call. Whether
// there was an answer comes back separately in answered.
std::wstring asked(PasswordPrompter& prompter, const wchar_t* name, const wchar_t* display, bool force, bool& answered)
{
    DBWallet::KeptPassword password;
    answered = prompter.getPassword(name, display, force, password);
    return password.c_str();
}

} // namespace

TEST(PasswordPrompter, KnownPasswordsAnswerWithoutAsking)
{
    TestSyncDelegate delegate;
    PasswordPrompter prompter(&delegate);
    prompter.preload(L"Home", L"by name");
    bool answered = false;
    EXPECT_EQ(asked(prompter, L"Home", L"Home.wlt on /f", false, answered), L"by name");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(delegate.passwordQuestions.empty());

    // A forced question asks even when both maps know the wallet.
    delegate.passwordAnswers.push_back(std::wstring(L"typed"));
    EXPECT_EQ(asked(prompter, L"Home", L"Home.wlt on /f", true, answered), L"typed");
    ASSERT_EQ(delegate.passwordQuestions.size(), 1u);
    // The question carries the display name and the force flag, not the wallet name.
    EXPECT_EQ(delegate.passwordQuestions[0], (std::pair<std::wstring, bool>{L"Home.wlt on /f", true}));
    // Stored by display name (it now wins); the name keeps its first password.
    EXPECT_EQ(asked(prompter, L"Home", L"Home.wlt on /f", false, answered), L"typed");
    // "Home.wlt on /g" has no entry of its own, so the lookup falls back to the name "Home". The
    // question count below stays at 1.
    EXPECT_EQ(asked(prompter, L"Home", L"Home.wlt on /g", false, answered), L"by name");
    EXPECT_EQ(delegate.passwordQuestions.size(), 1u);
}

TEST(PasswordPrompter, AnAnswerFillsTheNameOnlyWhenItHasNone)
{
    TestSyncDelegate delegate;
    PasswordPrompter prompter(&delegate);
    delegate.passwordAnswers = {std::wstring(L"first"), std::wstring(L"second")};
    bool answered = false;
    EXPECT_EQ(asked(prompter, L"W", L"W at A", false, answered), L"first");
    EXPECT_EQ(delegate.passwordQuestions[0].second, false);
    // Forced, because otherwise the name "W" would answer "first" and the second queued answer
    // would never be used.
    EXPECT_EQ(asked(prompter, L"W", L"W at B", true, answered), L"second");
    // The name still answers the first password, each display name its own.
    EXPECT_EQ(asked(prompter, L"W", L"W at C", false, answered), L"first");
    EXPECT_EQ(asked(prompter, L"W", L"W at B", false, answered), L"second");
}

TEST(PasswordPrompter, AnEmptyAnswerForgetsTheDisplayNameAndGivesUp)
{
    TestSyncDelegate delegate;
    PasswordPrompter prompter(&delegate);
    delegate.passwordAnswers = {std::wstring(L"pw"), std::wstring()};
    bool answered = false;
    asked(prompter, L"W", L"W at A", false, answered);
    EXPECT_EQ(asked(prompter, L"W", L"W at A", true, answered), L"");
    EXPECT_FALSE(answered);
    // The name entry stays; the display name no longer answers (the name does).
    delegate.passwordAnswers = {std::nullopt};
    // "X" has no password, so only an entry for "W at A" could answer without asking. The empty
    // result shows that this entry is gone.
    EXPECT_EQ(asked(prompter, L"X", L"W at A", false, answered), L"");
    EXPECT_FALSE(answered);
    EXPECT_EQ(asked(prompter, L"W", L"W at A", false, answered), L"pw");
    EXPECT_TRUE(answered);
}

TEST(PasswordPrompter, WithoutADelegateNothingIsAnswered)
{
    PasswordPrompter prompter(nullptr);
    // Starts as true, so the false below must have been written by the call itself.
    bool answered = true;
    EXPECT_EQ(asked(prompter, L"W", L"W", false, answered), L"");
    EXPECT_FALSE(answered);
    DelegateMessageBoxes boxes(nullptr, std::make_shared<StepCounter>());
    EXPECT_EQ(boxes.walletDoesntExistShouldWeCreateIt(L"W", L"L"), kAnswerNo);
    EXPECT_EQ(boxes.iPhoneNotReady(L"Phone", 1), nullptr);
}

TEST(MessageBoxes, AnswerYesOrNoAndPauseTheProgressOnlyWhileAsking)
{
    TestSyncDelegate delegate;
    auto steps = std::make_shared<StepCounter>();
    std::vector<bool> pausedWhileAsking;
    // Runs while a question is open and samples the pause flag, which could not be seen from
    // outside the call.
    delegate.whileAsking = [&] { pausedWhileAsking.push_back(steps->paused); };
    DelegateMessageBoxes boxes(&delegate, steps);
    delegate.createAnswers = {true, false};
    EXPECT_EQ(boxes.walletDoesntExistShouldWeCreateIt(L"Home", L"/f"), kAnswerYes);
    EXPECT_EQ(boxes.walletDoesntExistShouldWeCreateIt(L"Home", L"/f"), kAnswerNo);
    delegate.notReadyAnswers = {L"retry", std::nullopt};
    EXPECT_STREQ(boxes.iPhoneNotReady(L"Phone", 3), L"retry");
    // Giving up is not an answer to try again with.
    EXPECT_EQ(boxes.iPhoneNotReady(L"Phone", 4), nullptr);
    // One sample for each of the two create and two not-ready questions; giving up pauses the
    // progress too.
    EXPECT_EQ(pausedWhileAsking, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(steps->paused);
    EXPECT_EQ(delegate.createQuestions[0], (std::pair<std::wstring, std::wstring>{L"Home", L"/f"}));
    EXPECT_EQ(delegate.notReadyQuestions[0], (std::pair<std::wstring, unsigned>{L"Phone", 3u}));
}
