#include "sync/locations/FtpPasswords.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncUrl.h"
#include "sync/locations/TargetClassTable.h"

#include <QIODevice>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// The bytes of a stored target: the class name, then location, name and sync data folder name.
QByteArray storedTarget(const QString& location)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QStringLiteral("FolderTarget") << location << QStringLiteral("Server")
        << QStringLiteral("Folder-00000000000000ff");
    return bytes;
}

QByteArray encoded(const Target& target)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    target.encode(out);
    return bytes;
}

std::shared_ptr<FolderTarget> decoded(const QByteArray& bytes, const Sync::TargetClassTable& classes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    return std::dynamic_pointer_cast<FolderTarget>(Target::decode(in, classes));
}

// Passwords kept in memory by account, or refused as a keyring that is not there.
struct KeptPasswords {
    Sync::FtpPasswords passwords()
    {
        return {[this](const QString& account, const QString& password, QString* why) {
                    if (refuse) {
                        *why = QStringLiteral("refused");
                        return false;
                    }
                    kept[account] = password;
                    return true;
                },
                [this](const QString& account, QString*) { return kept.value(account); },
                [this](const QString& account) { kept.remove(account); }};
    }
    Sync::TargetClassTable classes()
    {
        Sync::TargetClassTable table;
        table.add(QStringLiteral("FolderTarget"),
                  [passwords = passwords()] { return std::make_shared<FolderTarget>(passwords); });
        return table;
    }

    QMap<QString, QString> kept;
    bool refuse = false;
};

} // namespace

// The split agrees with the address parser the log-in uses: the same password, and the address
// left without it reads as the same log-in, host and folder.
TEST(FtpPasswords, AnAddressIsSplitWhereTheParserFindsItsPassword)
{
    struct Case {
        const char* address;
        const char* withoutPassword;
        const char* password; // null: none
    };
    const Case cases[] = {
        {"ftp://user:pw@host:2121/dir", "ftp://user@host:2121/dir", "pw"},
        {"FTP://u:p%40ss%3A@h/d/", "FTP://u@h/d/", "p@ss:"},
        {"\tftp://u:a:b@h", "\tftp://u@h", "a:b"},
        {"ftp:///u:p@h/", "ftp:///u@h/", "p"},
        {"ftp://u:x@y@h/d", "ftp://u@h/d", "x@y"},
        {"ftp://u@h/d", "ftp://u@h/d", nullptr},
        {"ftp://u:@h/d", "ftp://u:@h/d", nullptr},
        {"ftp://:p@h/d", "ftp://:p@h/d", nullptr},
        {"ftp://h:21/d", "ftp://h:21/d", nullptr},
        {"sftp://u:p@h/d", "sftp://u:p@h/d", nullptr},
        {"/home/u/a:b@c", "/home/u/a:b@c", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        const Sync::FtpAddressPassword split = Sync::splitFtpPassword(address);
        EXPECT_EQ(split.address, QString::fromUtf8(c.withoutPassword));
        EXPECT_EQ(split.password, c.password ? QString::fromUtf8(c.password) : QString());
        EXPECT_EQ(split.password.isNull(), c.password == nullptr);
        if (!c.password)
            continue;
        const Sync::SyncUrl parsed(address.toStdWString().c_str(), false);
        const Sync::SyncUrl left(split.address.toStdWString().c_str(), false);
        EXPECT_EQ(QString::fromStdWString(parsed.password), split.password);
        EXPECT_TRUE(left.password.empty());
        EXPECT_EQ(left.user, parsed.user);
        EXPECT_EQ(left.host, parsed.host);
        EXPECT_EQ(left.port, parsed.port);
        EXPECT_EQ(left.path, parsed.path);
    }
}

// The run's view asks for the password by the wallet's address: it finds the folder's account
// whatever the folder's trailing "/" or leading tabs and whatever the wallet's name.
TEST(FtpPasswords, AWalletsAddressFindsItsFoldersAccount)
{
    for (const char* folder : {"ftp://u@h:2121", "ftp://u@h:2121/", "ftp://u@h:2121/dir/sub", "\tftp://u@h/dir/"}) {
        for (const char* wallet : {"/x/Home.wlt", "/x/a:b@c%.wlt", "/x/My W\xC3\xA4llet.wlt"}) {
            SCOPED_TRACE(std::string(folder) + " " + wallet);
            const QString location = QString::fromUtf8(folder);
            const std::wstring address =
                Sync::folderRemotePath(location.toStdWString(), QString::fromUtf8(wallet).toStdWString());
            EXPECT_EQ(Sync::ftpPasswordAccountOfWallet(address), Sync::ftpPasswordAccount(location));
        }
    }
    EXPECT_EQ(Sync::ftpPasswordAccount(QStringLiteral("\tftp://u@h/dir//")), QStringLiteral("ftp://u@h/dir"));
}

TEST(FtpPasswords, ATypedPasswordIsKeptAndTheStoredAddressHasNone)
{
    KeptPasswords keeper;
    FolderTarget target(QStringLiteral("ftp://syncuser:Pw-Larch%2F7@127.0.0.1:2121/wallets"), QStringLiteral("Server"),
                        keeper.passwords());
    const QByteArray stored = encoded(target);
    QByteArray password;
    for (const QChar c : QStringLiteral("Pw-Larch"))
        password.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    EXPECT_FALSE(stored.contains(password));
    EXPECT_EQ(keeper.kept, (QMap<QString, QString>{{"ftp://syncuser@127.0.0.1:2121/wallets", "Pw-Larch/7"}}));

    const std::shared_ptr<FolderTarget> back = decoded(stored, keeper.classes());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->location(), QStringLiteral("ftp://syncuser@127.0.0.1:2121/wallets"));
    EXPECT_FALSE(back->needsStoringAgain());

    // Removing the location forgets its password, also when the address read holds none.
    back->unlinkStoredAccount();
    EXPECT_TRUE(keeper.kept.isEmpty());
}

// An older version stored the password inside the address: read, it is to be stored again, and
// stored again it is kept and gone from the address; a keyring that refuses leaves it as it was.
TEST(FtpPasswords, AnOlderVersionsAddressMovesItsPasswordOnlyWhereItCanBeKept)
{
    const QString old = QStringLiteral("ftp://syncuser:Pw-Old@127.0.0.1:2121/wallets");
    KeptPasswords keeper;
    keeper.refuse = true;
    const std::shared_ptr<FolderTarget> read = decoded(storedTarget(old), keeper.classes());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->needsStoringAgain());
    EXPECT_EQ(encoded(*read), storedTarget(old));
    EXPECT_TRUE(read->needsStoringAgain());

    keeper.refuse = false;
    EXPECT_EQ(encoded(*read), storedTarget(QStringLiteral("ftp://syncuser@127.0.0.1:2121/wallets")));
    EXPECT_FALSE(read->needsStoringAgain());
    EXPECT_EQ(keeper.kept.value(QStringLiteral("ftp://syncuser@127.0.0.1:2121/wallets")), QStringLiteral("Pw-Old"));
}

// A password typed where none can be kept is not stored: the stored address keeps none, with a
// keyring that refuses and with no passwords at all.
TEST(FtpPasswords, ATypedPasswordThatCannotBeKeptIsNotStored)
{
    KeptPasswords keeper;
    keeper.refuse = true;
    const QString typed = QStringLiteral("ftp://u:Pw-New@h/d");
    const QByteArray withoutPassword = storedTarget(QStringLiteral("ftp://u@h/d"));
    for (const Sync::FtpPasswords& passwords : {keeper.passwords(), Sync::FtpPasswords{}}) {
        FolderTarget target(typed, QStringLiteral("Server"), passwords);
        target.setSyncDataFolderName(QStringLiteral("Folder-00000000000000ff"));
        EXPECT_EQ(encoded(target), withoutPassword);
        EXPECT_FALSE(target.needsStoringAgain());
    }
    EXPECT_TRUE(keeper.kept.isEmpty());
}
