/*
 * Checks what a cloud drive target writes to an archive and reads back, with a predictable sealing
 * in place of the keychain's. A target is encoded into a byte array, the raw bytes are searched
 * for the sealed and the plain token, and the bytes are then decoded through the class table into
 * a new target. The sealing is shared state outside the targets, so it has to be installed before
 * a target with a token is encoded and cleared afterwards. Updating, copying and naming are
 * checked on targets in memory, without an archive.
 */
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "sync/locations/TargetClassTable.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/gdrive/app/GDriveTarget.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"

#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A reversible stand-in for the keychain's sealing, so the archive's layout can be read back here;
// the keychain's own is tested against a real keyring.
class ReversedSealing {
public:
    // Installs a seal and unseal pair for the lifetime of the object. Sealing "token-abc" for the
    // account "GoogleDrive" gives "GoogleDrive:cba-nekot", and unsealing gives a null string when
    // the prefix names another account, so a token sealed for one service cannot be read as
    // another's.
    ReversedSealing()
    {
        setTokenSealingForTesting({[](const QString& secret, const QString& account, ErrorObject*) {
                                       return account + ":" + reversed(secret);
                                   },
                                   [](const QString& sealed, const QString& account, ErrorObject*) {
                                       return sealed.startsWith(account + ":")
                                                  ? reversed(sealed.mid(account.size() + 1))
                                                  : QString();
                                   }});
    }
    // Clears the pair at the end of the scope, so the next test does not inherit it.
    ~ReversedSealing() { setTokenSealingForTesting({}); }

    static QString reversed(QString text)
    {
        std::reverse(text.begin(), text.end());
        return text;
    }
};

// The text's characters as an archive holds them.
QByteArray archived(const QString& text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << text;
    // QDataStream writes a QString as a four-byte length and then its UTF-16 characters. Dropping
    // the length lets the text be found inside a longer string too, whose length would differ.
    return bytes.mid(4);
}

// Encodes and decodes with whatever sealing is installed at the time, so a caller needs its
// ReversedSealing alive across the call. The class table is filled first because decoding looks
// the stored class up in it.
std::shared_ptr<Target> roundTrip(const Target& target)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        target.encode(out);
    }
    Sync::TargetClassTable classes;
    addCloudDriveTargetClasses(classes);
    QDataStream in(bytes);
    return Target::decode(in, classes);
}

TEST(CloudDriveTarget, TheArchiveKeepsAccountTokenFlagAndMailWithTheTokenSealed)
{
    ReversedSealing sealing;
    GDriveTarget target("perm-7", "token-abc", "My Drive");
    target.setEmail("me@example.com");
    target.setAuthorizationRevoked(true);
    target.setSyncDataFolderName("GDrive-x");

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        target.encode(out);
    }
    EXPECT_FALSE(bytes.contains(archived("token-abc")));
    // The token is searched for in both forms, as the UTF-16 an archived string uses and here as
    // plain 8-bit text.
    EXPECT_FALSE(bytes.contains("token-abc"));
    EXPECT_TRUE(bytes.contains(archived("GoogleDrive:cba-nekot"))) << "sealed, in place";

    const std::shared_ptr<Target> decoded = roundTrip(target);
    // The cast succeeds if decoding chose the concrete class. The raw pointer borrows from
    // decoded, which has to stay alive for the checks below.
    auto* drive = dynamic_cast<GDriveTarget*>(decoded.get());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->permissionId(), "perm-7");
    EXPECT_EQ(drive->location(), "perm-7");
    EXPECT_EQ(drive->name(), "My Drive");
    EXPECT_EQ(drive->refreshToken(), "token-abc");
    EXPECT_TRUE(drive->authorizationRevoked());
    EXPECT_EQ(drive->email(), "me@example.com");
    EXPECT_EQ(drive->syncDataFolderName(), "GDrive-x");
    EXPECT_EQ(drive->encryptedToken(), "GoogleDrive:cba-nekot");
    EXPECT_EQ(drive->syncLocation()->getKind(), Sync::kLocationGoogleDrive);

    OneDriveTarget one("user-1", "", "Mine");
    const std::shared_ptr<Target> decodedTarget = roundTrip(one);
    auto* decodedOne = dynamic_cast<OneDriveTarget*>(decodedTarget.get());
    ASSERT_NE(decodedOne, nullptr);
    EXPECT_EQ(decodedOne->userId(), "user-1");
    EXPECT_EQ(decodedOne->refreshToken(), "");
    EXPECT_TRUE(decodedOne->encryptedToken().isNull());
    EXPECT_EQ(decodedOne->syncLocation()->getKind(), Sync::kLocationOneDrive);
}

TEST(CloudDriveTarget, ATokenThatCannotBeSealedKeepsTheOneStoredBefore)
{
    std::shared_ptr<Target> stored;
    {
        ReversedSealing sealing;
        // The round trip leaves the target holding an already sealed token, "OneDrive:nekot-dlo",
        // which is what encoding can fall back on later.
        stored = roundTrip(OneDriveTarget("user-1", "old-token", "Mine"));
    }
    auto& target = static_cast<OneDriveTarget&>(*stored);
    target.setRefreshToken("rotated-token");
    // Both functions now return a null string, as a keychain that fails would. The reversed
    // sealing went with its scope above, so the rotated token has no way to be sealed.
    setTokenSealingForTesting({[](const QString&, const QString&, ErrorObject*) { return QString(); },
                               [](const QString&, const QString&, ErrorObject*) { return QString(); }});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        target.encode(out);
    }
    setTokenSealingForTesting({});
    EXPECT_TRUE(bytes.contains(archived("OneDrive:nekot-dlo")))
        << "the account is not logged out by a passing keychain failure";
    EXPECT_FALSE(bytes.contains(archived("rotated-token")));
}

TEST(CloudDriveTarget, UpdateFromAnotherTarget)
{
    OneDriveTarget target("user-1", "token-1", "Mine");
    target.setAuthorizationRevoked(true);

    // A target of another service is refused as a whole: the account and the token both stay.
    EXPECT_FALSE(target.updateFromTarget(GDriveTarget("user-2", "token-2", "Other service")));
    EXPECT_EQ(target.userId(), "user-1");
    EXPECT_EQ(target.refreshToken(), "token-1");

    // The same account and token under another name do not count as an update, so the revoked mark
    // stays. A new token below does count and clears the mark.
    EXPECT_FALSE(target.updateFromTarget(OneDriveTarget("user-1", "token-1", "Another name")));
    EXPECT_TRUE(target.authorizationRevoked());

    EXPECT_TRUE(target.updateFromTarget(OneDriveTarget("user-1", "token-2", "Mine")));
    EXPECT_EQ(target.refreshToken(), "token-2");
    EXPECT_FALSE(target.authorizationRevoked());

    // A changed account is enough for an update even when the token is the same.
    EXPECT_TRUE(target.updateFromTarget(OneDriveTarget("user-3", "token-2", "Mine")));
    EXPECT_EQ(target.userId(), "user-3");
}

TEST(CloudDriveTarget, NamesAndSyncDataFolder)
{
    // The colons of the account become hyphens in the folder name, so "a:b:c" ends up as "Google
    // Drive-a-b-c". The prefix is the service name with its space, while the keychain account is
    // written without one.
    GDriveTarget google("a:b:c", "t", "n");
    google.generateSyncDataFolderName();
    EXPECT_EQ(google.syncDataFolderName(), "Google Drive-a-b-c");
    EXPECT_EQ(google.serviceName(), "Google Drive");
    EXPECT_EQ(google.keychainAccount(), "GoogleDrive");
    EXPECT_EQ(google.className(), "GDriveTarget");
    OneDriveTarget one("u", "t", "n");
    EXPECT_EQ(one.serviceName(), "OneDrive");
    EXPECT_EQ(one.keychainAccount(), "OneDrive");

    // A copy keeps the account, token, flag, mail and the encrypted token.
    one.setEmail("x@y");
    one.setAuthorizationRevoked(true);
    const std::shared_ptr<Target> copy = one.copy();
    auto& copied = static_cast<OneDriveTarget&>(*copy);
    EXPECT_EQ(copied.userId(), "u");
    EXPECT_EQ(copied.refreshToken(), "t");
    EXPECT_TRUE(copied.authorizationRevoked());
    EXPECT_EQ(copied.email(), "x@y");
}

} // namespace

// The class table and the windows take a drive's class and kind from its row of the drives: a row
// whose target is of another kind would read a stored account back as another drive's.
TEST(CloudDriveTarget, EachDrivesRowMakesATargetOfItsKindThatReadsBackAsItsClass)
{
    // Each target below is encoded, so the sealing is installed first in case a row's target has a
    // token to seal.
    ReversedSealing sealing;
    for (const CloudDrive& drive : everyCloudDrive()) {
        const std::shared_ptr<CloudDriveTarget> target = drive.makeTarget();
        ASSERT_TRUE(target);
        EXPECT_EQ(target->kind(), drive.kind);
        const std::shared_ptr<Target> read = roundTrip(*target);
        ASSERT_TRUE(read) << target->className().toStdString();
        EXPECT_EQ(read->className(), target->className());
        EXPECT_EQ(read->kind(), drive.kind);
    }
}
