/*
 * Archives Dropbox targets and reads them back, to check what becomes of the sealed token and
 * secret. A test installs a sealing through TestSealing, builds a target, sends it through
 * roundTrip and compares both the sealed and the opened values. The sealing functions are shared
 * state outside the targets, so they have to be in place before a target is encoded. The last test
 * archives nothing and compares a held target with an edited copy in memory.
 */
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/TargetClassTable.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/dropbox/DropboxSyncLocation.h"

#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A reversible stand-in for the keychain's sealing that can be told to refuse.
class TestSealing {
public:
    TestSealing()
    {
        // The sealing function captures this, so a test can flip refuse after installation. The
        // object must stay where it is until its destructor takes the functions away.
        setTokenSealingForTesting({[this](const QString& secret, const QString& account, ErrorObject*) {
                                       // Sealing "token-1" for the account "Dropbox" gives
                                       // "Dropbox:1-nekot"; a refusal is an empty string.
                                       return refuse ? QString() : account + ":" + reversed(secret);
                                   },
                                   [](const QString& sealed, const QString& account, ErrorObject*) {
                                       // Text sealed for a different account lacks the prefix and
                                       // opens as empty.
                                       return sealed.startsWith(account + ":")
                                                  ? reversed(sealed.mid(account.size() + 1))
                                                  : QString();
                                   }});
    }
    ~TestSealing() { setTokenSealingForTesting({}); }
    static QString reversed(QString text)
    {
        std::reverse(text.begin(), text.end());
        return text;
    }
    bool refuse = false;
};

// Returns null when the decoded target is not a DropboxTarget, so callers check the pointer before
// using it.
std::shared_ptr<DropboxTarget> roundTrip(const Target& target)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        target.encode(out);
    }
    Sync::TargetClassTable classes;
    addDropboxTargetClass(classes, DropboxAccountAccess());
    QDataStream in(bytes);
    return std::dynamic_pointer_cast<DropboxTarget>(Target::decode(in, classes));
}

TEST(DropboxTarget, TheArchiveKeepsTokenAndSecretSealedUnderDropbox)
{
    TestSealing sealing;
    DropboxTarget target(DropboxAccountAccess(), "dbid:AB:CD", "token-1", "SLT", "Ann's Dropbox");
    target.setAuthorizationRevoked(true);
    // Named by the account alone, as earlier versions did: a stored target keeps finding its data.
    target.setSyncDataFolderName("dbid-AB-CD");
    EXPECT_TRUE(target.isCloud());
    EXPECT_EQ(target.syncLocation()->getKind(), 6u);

    const std::shared_ptr<DropboxTarget> decoded = roundTrip(target);
    ASSERT_TRUE(decoded);
    // Values are sealed under the service name "Dropbox", not under the account id.
    EXPECT_EQ(decoded->encryptedToken(), "Dropbox:1-nekot");
    EXPECT_EQ(decoded->encryptedSecret(), "Dropbox:TLS");
    EXPECT_EQ(decoded->userToken(), "token-1");
    EXPECT_EQ(decoded->userSecret(), "SLT");
    EXPECT_EQ(decoded->accountId(), "dbid:AB:CD");
    EXPECT_EQ(decoded->location(), "dbid:AB:CD");
    EXPECT_TRUE(decoded->authorizationRevoked());
    EXPECT_EQ(decoded->name(), "Ann's Dropbox");
    EXPECT_EQ(decoded->syncDataFolderName(), "dbid-AB-CD");

    // A target that joins the set-up anew is named by the service and the account.
    decoded->generateSyncDataFolderName();
    // The decoded folder name stays until this explicit call. The colons of "dbid:AB:CD" become
    // hyphens, after the prefix "Dropbox-".
    EXPECT_EQ(decoded->syncDataFolderName(), "Dropbox-dbid-AB-CD");
}

TEST(DropboxTarget, AnEmptyTokenKeepsItsOldSealedFormWhileANewSecretIsSealed)
{
    TestSealing sealing;
    const std::shared_ptr<DropboxTarget> stored =
        roundTrip(DropboxTarget(DropboxAccountAccess(), "dbid:A", "token-1", "", "Box"));
    ASSERT_TRUE(stored);
    // The empty token leaves the stored sealed token alone, while the new secret is sealed on the
    // next encode.
    stored->updateUserToken("", "secret-2");
    const std::shared_ptr<DropboxTarget> again = roundTrip(*stored);
    EXPECT_EQ(again->encryptedToken(), "Dropbox:1-nekot");
    EXPECT_EQ(again->encryptedSecret(), "Dropbox:2-terces");
}

TEST(DropboxTarget, ValuesThatCannotBeDecryptedReadAsEmptyAndAreWrittenBackUnchanged)
{
    std::shared_ptr<DropboxTarget> stored;
    {
        TestSealing sealing;
        // The sealed values are held by the target and outlive this sealing.
        stored = roundTrip(DropboxTarget(DropboxAccountAccess(), "dbid:A", "token-1", "SLT", "Box"));
    }
    {
        // Another keychain: nothing opens.
        setTokenSealingForTesting({[](const QString&, const QString&, ErrorObject*) { return QString(); },
                                   [](const QString&, const QString&, ErrorObject*) { return QString(); }});
        const std::shared_ptr<DropboxTarget> unreadable = roundTrip(*stored);
        EXPECT_EQ(unreadable->userToken(), "");
        EXPECT_EQ(unreadable->userSecret(), "");
        // The credentials have just been read as empty. Writing the target again must not replace
        // the sealed values with that empty reading.
        const std::shared_ptr<DropboxTarget> written = roundTrip(*unreadable);
        EXPECT_EQ(written->encryptedToken(), stored->encryptedToken());
        EXPECT_EQ(written->encryptedSecret(), stored->encryptedSecret());
        // No TestSealing destructor resets the functions here, so it is done by hand for the tests
        // that follow.
        setTokenSealingForTesting({});
    }
}

TEST(DropboxTarget, ARefusedEncryptionKeepsTheOldSealedValue)
{
    TestSealing sealing;
    const std::shared_ptr<DropboxTarget> stored =
        roundTrip(DropboxTarget(DropboxAccountAccess(), "dbid:A", "token-1", "secret-1", "Box"));
    stored->updateUserToken("token-2", "secret-2");
    // Set after the first trip, so the old values are sealed and the new ones are refused.
    sealing.refuse = true;
    const std::shared_ptr<DropboxTarget> again = roundTrip(*stored);
    EXPECT_EQ(again->encryptedToken(), "Dropbox:1-nekot");
    EXPECT_EQ(again->encryptedSecret(), "Dropbox:1-terces");
    // The archive still holds the old sealed token, so the decoded copy opens to "token-1", not
    // "token-2".
    EXPECT_EQ(again->userToken(), "token-1");
}

TEST(DropboxTarget, AStoredTargetTakesAnEditedCopysCredentialsAndRevokedMark)
{
    DropboxTarget held(DropboxAccountAccess(), "dbid:A", "token-1", "SLT", "Box");
    held.setAuthorizationRevoked(true);
    DropboxTarget edited(DropboxAccountAccess(), "dbid:A", "token-2", "secret-2", "Other name");
    // The result tells whether anything was taken: true for new credentials, false for the same
    // copy again or for a folder target.
    EXPECT_TRUE(held.updateFromTarget(edited));
    EXPECT_EQ(held.userToken(), "token-2");
    EXPECT_EQ(held.userSecret(), "secret-2");
    EXPECT_FALSE(held.authorizationRevoked());
    EXPECT_EQ(held.name(), "Box") << "the name is the set-up's to change";
    EXPECT_FALSE(held.updateFromTarget(edited)) << "nothing left to take";
    EXPECT_FALSE(held.updateFromTarget(FolderTarget("/tmp/x", "Box")));
}

} // namespace
