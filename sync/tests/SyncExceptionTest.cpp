/*
 * Checks the texts, ids and keys that sync exceptions carry, and the numbered message table behind
 * them. A test builds an exception from a message number or a string key plus arguments, then
 * compares getMessage() with a literal or with a text assembled from resourceText, formatText and
 * the system's own error text. Exceptions with an error code add that code's text in parentheses.
 * The last tests read getSyncMessageText directly, for listed and unlisted ids.
 */
#include "sync/log/SyncException.h"
#include "base/WideText.h"
#include "sync/log/SyncMessages.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Sync;

namespace {

std::wstring systemText(int error)
{
    // The array belongs to the caller, so the unique_ptr frees it once the returned string has its
    // copy.
    const std::unique_ptr<wchar_t[]> text(strerrorWide(error));
    return text.get();
}

} // namespace

TEST(SyncException, NumberedMessagesFillTheirArguments)
{
    const SyncExceptionEx exception(123, L"logSyncSuccessfulOrNot");
    EXPECT_EQ(std::wstring(exception.getMessage()), L"Unexpected parameter in method logSyncSuccessfulOrNot.");
    EXPECT_EQ(exception.getStringId(), 123u);
    // An exception made from a number has no key at all, which is why callers must expect null
    // here.
    EXPECT_EQ(exception.getKey(), nullptr);
}

TEST(SyncException, DatabaseErrorsAppendTheirTextInParentheses)
{
    // A negative code stands for a system error of the opposite sign: -2 is shown with the text of
    // error 2. The 10 picks the message and W fills it.
    const DBWalletSyncExceptionEx systemError(-2, 10, L"W");
    EXPECT_EQ(std::wstring(systemError.getMessage()), L"Can't open wallet W. (" + systemText(2) + L")");
    EXPECT_EQ(systemError.getStringId(), 10u);

    // A code without a database text: message 92 for the numbered form, the key's text otherwise.
    const DBWalletSyncExceptionEx numbered(7777, 10, L"W");
    EXPECT_EQ(std::wstring(numbered.getMessage()), L"Can't open wallet W. (Unexpected error: 7777)");
    const DBWalletSyncException keyed(7777, IDS_SYNCEXCEPTION_CANTOPENWALLET, L"W");
    EXPECT_EQ(std::wstring(keyed.getMessage()),
              formatText(resourceText(IDS_SYNCEXCEPTION_CANTOPENWALLET).c_str(), L"W") + L" (" +
                  formatText(resourceText(IDS_SYNCEXCEPTION_UNEXPECTEDERROR).c_str(), 7777) + L")");

    // A code the database names shows that text.
    std::wstring wrongPassword;
    // An ASSERT, since the text found here is part of the expectation below.
    ASSERT_TRUE(findDatabaseErrorText(49, wrongPassword));
    const DBWalletSyncException known(49, IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    EXPECT_EQ(std::wstring(known.getMessage()),
              resourceText(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED) + L" (" + wrongPassword + L")");
    EXPECT_TRUE(known.isKey(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED));
}

TEST(SyncException, PlatformErrorsAppendTheSystemText)
{
    // Platform codes are taken as they are: 13 gives the text of 13, with no change of sign.
    const PlatformSyncException exception(13, IDS_SYNCEXCEPTION_CANTDELETEFILE, L"/x/y");
    EXPECT_EQ(std::wstring(exception.getMessage()), L"The file /x/y could not be deleted. (" + systemText(13) + L")");
    EXPECT_TRUE(exception.isKey(L"IDS_SYNCEXCEPTION_CANTDELETEFILE"));
}

TEST(SyncException, KeysCompareAsTextAndNeverWhenEitherIsMissing)
{
    const SyncException keyed(IDS_SYNCEXCEPTION_FILEINUSE, L"W");
    // A second buffer with the same characters: comparing pointers instead of text would fail
    // here.
    const std::wstring copy = L"IDS_SYNCEXCEPTION_FILEINUSE";
    EXPECT_TRUE(keyed.isKey(copy.c_str()));
    EXPECT_FALSE(keyed.isKey(IDS_SYNCEXCEPTION_FILEISREADONLY));
    EXPECT_FALSE(keyed.isKey(nullptr));
    // Here the exception has no key; two lines up, the argument is the missing one.
    EXPECT_FALSE(SyncExceptionEx(190).isKey(IDS_SYNCEXCEPTION_FILEINUSE));
    EXPECT_FALSE(CancelledSyncException().isKey(nullptr));
}

TEST(SyncException, TheWholeFamilyIsCaughtAsTheRoot)
{
    try {
        throw CancelledSyncException();
    } catch (const SyncException& exception) {
        // Catching by reference keeps the thrown type; a catch by value would slice it and the
        // cast would fail.
        EXPECT_NE(dynamic_cast<const CancelledSyncException*>(&exception), nullptr);
    }
    try {
        throw DBWalletSyncExceptionEx(3, 42, L"W");
    } catch (const DBWalletSyncException& exception) {
        // rfind with position 0 tests for a prefix, so the text of code 3 that follows is left
        // open.
        EXPECT_EQ(std::wstring(exception.getMessage()).rfind(L"Kestrin can't sync with W.", 0), 0u);
    }
}

TEST(SyncException, AFormattedPartIsCutTo1023CharactersAndTerminated)
{
    const std::wstring longName(3000, L'n');
    const SyncExceptionEx exception(33, longName.c_str());
    EXPECT_EQ(std::wstring(exception.getMessage()), std::wstring(1023, L'n'));

    // The database suffix is added after the cut part.
    const DBWalletSyncExceptionEx withCode(-2, 33, longName.c_str());
    // The whole message may therefore be longer than 1023 characters.
    EXPECT_EQ(std::wstring(withCode.getMessage()), std::wstring(1023, L'n') + L" (" + systemText(2) + L")");
}

TEST(SyncMessages, TextsAreTheBuiltInEnglishOnes)
{
    const std::pair<uint32_t, std::wstring> cases[] = {
        {53, L"Sync Starting at %ls with Tandrel %d.%d.%d.%d"},
        {54, L"Syncing <span style=color:green>%ls</span> with <span style=color:green>%ls</span>"},
        {102, L"<span style=color:green>%ls</span> overwriting <span style=color:green>%ls</span>."},
        {108, L"Kestrin cannot locate a copy of the wallet %ls at <span style=color:green>%ls</span> so it will no "
              L"longer be synchronized with <span style=color:green>%ls</span>."},
        {125, L"SYNC RESULT: CANCELLED - The sync operation was cancelled by the user."},
        {190, L"Nothing to sync."},
        {2, L"Unable to get the user's My Documents directory"},
        {237, L"The %ls sync location <span style=color:green>%ls</span> cannot be accessed so the wallet %ls was "
              L"not synchronized.  Make sure you have an internet connection and synchronize again."},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(getSyncMessageText(id), text) << id;
}

TEST(SyncMessages, UnlistedAndOutOfRangeIdsAreUnknown)
{
    // 238 lies just past 237, the highest id listed above; the last value is the largest a
    // uint32_t holds.
    for (uint32_t id : {0u, 1u, 6u, 8u, 178u, 230u, 238u, 0xFFFFFFFFu})
        EXPECT_STREQ(getSyncMessageText(id), L"Unknown string resource ID.") << id;
    EXPECT_EQ(std::wstring(SyncExceptionEx(238).getMessage()), L"Unknown string resource ID.");
}
