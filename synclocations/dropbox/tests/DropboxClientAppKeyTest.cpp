/*
 * Checks which strings count as a Dropbox app key and when a stored key replaces the built-in one.
 */
#include "synclocations/dropbox/DropboxAppKey.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DropboxClientAppKey, FifteenLowerCaseLettersAndDigits)
{
    EXPECT_TRUE(isDropboxAppKey("q8nd2kr7vmx4zte"));
    // The last two have the right length of 15 characters and fail on their final character alone.
    for (const char* bad :
         {"", "q8nd2kr7vmx4zt", "q8nd2kr7vmx4ztee", "Q8nd2kr7vmx4zte", "q8nd2kr7vmx4zt-", "q8nd2kr7vmx4zt\xc3\xa9"})
        EXPECT_FALSE(isDropboxAppKey(QString::fromUtf8(bad))) << bad;
}

TEST(DropboxClientAppKey, AWellFormedStoredKeyWinsOverTheBuiltOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(dropboxAppKey(settings), QStringLiteral(KESTRIN_DROPBOX_APP_KEY));
    settings.setValue("DropboxAppKey", "abcdefghij12345");
    EXPECT_EQ(dropboxAppKey(settings), "abcdefghij12345");
    // A malformed stored key is ignored, and the built-in one applies again.
    settings.setValue("DropboxAppKey", "not a key");
    EXPECT_EQ(dropboxAppKey(settings), QStringLiteral(KESTRIN_DROPBOX_APP_KEY));
}

} // namespace
