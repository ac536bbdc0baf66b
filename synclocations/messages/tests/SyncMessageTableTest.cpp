#include "sync/log/SyncException.h"
#include "sync/log/SyncMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NumberedMessage {
    uint32_t number;
    const wchar_t* text;
};

// The texts the sync locations raise and log, exactly as the user reads them (two blanks after a
// full stop included).
const NumberedMessage kLocationMessages[] = {
    {60, L"Expecting Kestrin %d.%d on device, found a different version."},
    {87, L"Unable to save file %ls via FTP to %ls (Curl return code %d)."},
    {90, L"Unable to connect to FTP site %ls."},
    {113, L"Unable to save the wallet back to %ls.  Please make sure you have write access to the server and the file "
          L"is not read-only."},
    {174, L"Please set up sync with this Mobile Device again."},
    {175, L"Session handles not found in FtpSessionHandler."},
    {176, L"Url used without being set."},
    {177, L"Please remove this device from the list of synchronized devices and try again."},
    {179, L"The Mobile Device is not ready.  Please make sure your Mobile Device is set to sync."},
    {203, L"Unable to save file %ls via FTP to %ls.  The operation timed out."},
    {204, L"Unable to get file %ls via FTP from %ls.  The operation timed out."},
    {205, L"Kestrin can't sync with %ls.  The cloud wallet cannot be updated with the wallet."},
    {206, L"The wallet was not uploaded to Dropbox because Dropbox contained a newer version of the wallet."},
    {207,
     L"An error occurred uploading the wallet to Dropbox because Kestrin access to Dropbox was previously revoked."},
    {208, L"An error occurred uploading the wallet to Dropbox."},
    {209, L"An error occurred downloading the wallet from Dropbox because Kestrin access to Dropbox was previously "
          L"revoked."},
    {210, L"An error occurred downloading the wallet from Dropbox.  Please be sure you have an internet connection."},
    {211,
     L"Kestrin can't sync with %ls. The wallet cannot be extracted from the cloud wallet.  This could be caused by the "
     L"local and cloud wallet passwords not matching, or might require upgrading the wallet to the latest version."},
    {212, L"Kestrin is no longer authorized to access the Dropbox sync location <span style=color:green>%ls</span> so "
          L"the wallet %ls will no longer be synchronized with it."},
    {213, L"The Dropbox sync location <span style=color:green>%ls</span> cannot be accessed so the wallet %ls was not "
          L"synchronized.  Make sure you have an internet connection and synchronize again."},
    {214, L"Sync skipped because neither side had changed since last sync."},
    {215, L"The cloud wallet has not been downloaded"},
    {216, L"Unable to open the cloud wallet."},
    {217, L"Invalid password"},
    {218, L"Cloud wallet unlock failed."},
    {219, L"Can't save changes to cloud wallet."},
    {220, L"Cloud wallet was not found."},
    {221, L"An error occurred uploading the wallet to iCloud: %ls."},
    {222, L"An error occurred downloading the wallet from iCloud: %ls."},
    {223, L"An error occurred accessing the wallet on iCloud: %ls."},
    {224, L"The iCloud sync location <span style=color:green>%ls</span> cannot be accessed so the wallet %ls was not "
          L"synchronized.  Make sure you are logged into the proper iCloud account and synchronize again."},
    {225, L"An error occurred removing conflict versions."},
    {226, L"A conflict could not be resolved, so a copy of the conflicting file was saved as %ls."},
    {227, L"Merging a conflict version for %ls"},
    {228, L"The wallet %ls was converted to wallet format version %d."},
    {229, L"The Kestrin application on %ls should be upgraded."},
    {231, L"The wallet was not uploaded because cloud storage contained a newer version of the wallet."},
    {232, L"An error occurred uploading the wallet."},
    {233,
     L"An error occurred uploading the wallet because Kestrin access to this cloud service was previously revoked."},
    {234, L"An error occurred downloading the wallet.  Please be sure you have an internet connection."},
    {235,
     L"An error occurred downloading the wallet because Kestrin access to this cloud service was previously revoked."},
    {236, L"Kestrin is no longer authorized to access the %ls sync location <span style=color:green>%ls</span> so the "
          L"wallet %ls will no longer be synchronized with it."},
    {237, L"The %ls sync location <span style=color:green>%ls</span> cannot be accessed so the wallet %ls was not "
          L"synchronized.  Make sure you have an internet connection and synchronize again."},
};

TEST(SyncMessageTable, TextsTheLocationsUse)
{
    for (const NumberedMessage& message : kLocationMessages)
        EXPECT_EQ(std::wstring(Sync::getSyncMessageText(message.number)), message.text) << message.number;
}

TEST(SyncMessageTable, NumbersWithoutAMessage)
{
    for (const uint32_t number : {0u, 1u, 6u, 178u, 230u, 238u, 0xFFFFFFFFu})
        EXPECT_EQ(std::wstring(Sync::getSyncMessageText(number)), L"Unknown string resource ID.") << number;
}

TEST(SyncMessageTable, ArgumentsFillThePlaceholders)
{
    EXPECT_EQ(std::wstring(Sync::SyncExceptionEx(222, L"Disk full").getMessage()),
              L"An error occurred downloading the wallet from iCloud: Disk full.");
    EXPECT_EQ(std::wstring(Sync::SyncExceptionEx(87, L"/tmp/a.wlt", L"ftp://u:****@h/a.wlt", 21).getMessage()),
              L"Unable to save file /tmp/a.wlt via FTP to ftp://u:****@h/a.wlt (Curl return code 21).");
    // A message without placeholders ignores what it is given.
    EXPECT_EQ(std::wstring(Sync::SyncExceptionEx(225, L"extra").getMessage()),
              L"An error occurred removing conflict versions.");
}

} // namespace
