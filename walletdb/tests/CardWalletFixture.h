/*
 * Gives card and category tests a wallet whose file lives in memory, a test base that creates a
 * new one for each test, and a temporary file on disk for tests that need a real path. The tables
 * share one DBAccess and reach each other through the wallet's overrides. The file has to be
 * created before the tables are used, and changes go through one function that saves the tables
 * and ends the transaction. The stored bytes can also be read straight from the memory platform,
 * past the tables, to check what was really written.
 */
#pragma once
#include "base/testing/ImageReader.h"
#include "base/testing/MemoryPlatform.h"

#include "walletcrypto/CryptorEx.h"
#include "walletdb/CardTypeDefinition.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/WalletDbNull.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/CardData7.h"
#include "walletdb/versions/CategoryData7.h"
#include "walletdb/versions/FileSxnData10.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace cardtest {

inline const wchar_t* const kWalletPath = L"/wallets/cards.wlt";
inline const wchar_t* const kPassword = L"correct horse";

// A wallet of format 12 in a memory file with the card, category and embedded-file tables,
// serving them to each other through the database interface as the common database does.
class TestCardWallet : public DBWallet::WalletDbNull {
public:
    using WalletDbNull::addCategory;

    // The tables receive the wallet while it is still being built, so their constructors can do no
    // more than keep the reference. Their content comes with createFile or reopen.
    explicit TestCardWallet(cpplib::PlatformFactory* platform)
        : WalletDbNull(DBWallet::DBW_FUNCTION_NOT_SUPPORTED), file(platform, 2), categories(*this, file),
          cards(*this, file), files(*this, file)
    {
        cryptor.setPassword(kPassword);
    }

    // A new wallet file with empty tables, committed.
    uint32_t createFile()
    {
        bool created = false;
        if (uint32_t code = file.open(kWalletPath, created, 0, 0))
            return code;
        if (uint32_t code = file.beginTransaction(true))
            return code;
        DBWallet::SettingsRecord settings;
        // The length matches the 168 bytes written below, and the version matches what
        // getDatabaseVersion answers. All of them have to change together.
        settings.set16(DBWallet::SettingsRecord::LENGTH, 168);
        settings.set16(DBWallet::SettingsRecord::VERSION, 12);
        uint32_t code = categories.create(settings);
        if (!code)
            code = cards.create(settings);
        // The settings are written last because the create calls record in them where each table's
        // section is; reopen finds the tables through these entries.
        if (!code)
            code = settings.write(file, 168);
        // A transaction that cannot be ended answers 1. Otherwise the code of the work is
        // returned, so a creation that failed and was rolled back still reports its own error.
        return file.endTransaction(code) ? 1 : code;
    }

    // Closes the file and opens it again; the tables read everything anew.
    uint32_t reopen()
    {
        // The tables are emptied before the file closes, so that nothing read from the old session
        // can pass for content of the new one. Attaching needs the settings, which are therefore
        // read first.
        categories.clear();
        cards.unload();
        file.close();
        bool created = false;
        if (uint32_t code = file.open(kWalletPath, created, 0, 0))
            return code;
        DBWallet::SettingsRecord settings;
        if (uint32_t code = settings.read(file))
            return code;
        if (uint32_t code = categories.attach(settings))
            return code;
        return cards.attach(settings);
    }

    // One write transaction: committed on 0, rolled back (and the tables forgotten) otherwise.
    uint32_t change(const std::function<uint32_t()>& work)
    {
        if (uint32_t code = file.beginTransaction(true))
            return code;
        uint32_t code = work();
        // The tables are saved inside the same transaction as the work, so a failed save also
        // reaches endTransaction and undoes the whole change.
        if (!code && categories.isChanged())
            code = categories.save();
        if (!code)
            code = cards.saveChanges();
        const uint32_t ended = file.endTransaction(code);
        // After a failure the tables in memory may be ahead of the file that was rolled back.
        // Forgetting them makes the next use read the stored state. Pointers to categories taken
        // before a failed change must not be used after it.
        if (code) {
            cards.unload();
            categories.clear();
        }
        // The error of the work comes before that of ending the transaction, as it is the cause.
        return code ? code : ended;
    }

    // A new top-level category (or one under the parent), committed.
    uint64_t addCategory(const wchar_t* name, DBWallet::Category* parent = nullptr)
    {
        auto* category = new DBWallet::Category;
        category->setName(name);
        category->setId(DBWallet::newUniqueId());
        // Read before the category is handed to the tree, because a failing change clears that
        // tree and the pointer could then no longer be used for the return value.
        const uint64_t id = category->getId();
        uint32_t code = 0;
        if (parent) {
            // As the facade does: attached under the tree's own node, then the tree saved.
            parent->addChild(category);
            code = change([&] { return categories.save(); });
        } else {
            code = change([&] { return categories.appendCategory(category); });
        }
        EXPECT_EQ(code, 0u);
        return id;
    }

    DBWallet::Cryptor* getCryptor() override { return &cryptor; }
    bool isUnlocked() override { return unlocked; }
    uint32_t getDatabaseVersion() override { return 12; }
    DBWallet::DBAccess* getBlockFile() override { return &file; }
    // The calls that the tables make on the database arrive in this and the following overrides
    // and go on to the table that holds the data. They all work on the same file, and so within
    // the transaction that change has opened.
    uint32_t getCategory(uint64_t id, DBWallet::Category*& category) override
    {
        return categories.findById(id, category);
    }
    uint32_t neighbourCategoryByName(uint64_t referenceId, uint64_t& id, int direction) override
    {
        return categories.neighbourByName(referenceId, id, direction);
    }
    uint32_t forEachCard(DBWallet::DDCardRecLister& lister, bool decrypt) override
    {
        // A test that sets listing replaces the walk over the cards and can return an error from
        // it. With listing empty, the card table does the work.
        return listing ? listing(lister, decrypt) : cards.forEachCard(lister, decrypt);
    }
    uint32_t clearCategory(uint64_t id, RemovedShortcutList* removed) override
    {
        return cards.clearCategory(id, removed);
    }
    uint32_t getCard(uint64_t id, DBWallet::DDCardRec& card) override { return cards.getCard(id, card); }
    uint32_t readFile(uint32_t section, ByteBuffer& data) override { return files.readFile(section, data); }
    uint32_t storeFile(const uint8_t* data, uint32_t length, uint32_t& section) override
    {
        return files.storeFile(data, length, section);
    }
    uint32_t findFileSection(uint32_t size, const uint8_t* digest, uint32_t& section) override
    {
        return files.findFileSection(size, digest, section);
    }
    uint32_t deleteFileSection(uint32_t section) override { return files.deleteFileSection(section); }
    bool isEmbeddedFileShared(uint32_t section, uint64_t ownCardId) override
    {
        return cards.isEmbeddedFileShared(section, ownCardId);
    }

    // Declared before the tables, which are built with a reference to it. Members are destroyed in
    // reverse order, so the file outlives them too.
    DBWallet::DBAccess file;
    DBWallet::CryptorEx cryptor;
    DBWallet::CategoryData7 categories;
    DBWallet::CardData7 cards;
    DBWallet::FileSxnData10 files;
    // Nothing in the wallet changes this. A test sets it to false to have isUnlocked report a
    // locked wallet.
    bool unlocked = true;
    // When set, the card listing goes through it (to make it fail).
    std::function<uint32_t(DBWallet::DDCardRecLister&, bool)> listing;
};

// A test over a new, empty wallet in memory.
class CardWalletTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(wallet.createFile(), 0u); }

    // Taken from the memory platform and not through the open DBAccess, so these are the bytes
    // that have reached the file.
    std::vector<uint8_t> fileBytes() { return platform.files().content(kWalletPath); }
    blockfiletest::ImageState image() { return blockfiletest::readImage(fileBytes()); }
    // The stored bytes of a byte section, as long as its directory entry says.
    std::vector<uint8_t> sectionBytes(uint32_t section)
    {
        const blockfiletest::ImageState state = image();
        const auto& found = state.sections.at(section);
        // Blocks before the last one are full, and info2 gives the bytes used in the last. Three
        // blocks with an info2 of 100 make 2 * 512 + 100 = 1124 bytes. A section without blocks is
        // handled apart because 0 - 1 would wrap around in an unsigned size.
        const size_t length = found.dataBlocks.empty() ? 0 : (found.dataBlocks.size() - 1) * 512 + found.info2;
        return std::vector<uint8_t>(found.content.begin(), found.content.begin() + length);
    }

    // A new card with some fields, not yet stored.
    static void makeCard(DBWallet::DDCardRec& card, const wchar_t* name, uint64_t parent, int32_t type = 17,
                         int fields = 3)
    {
        ASSERT_EQ(card.CreateCard(name, parent, type, ~uint64_t(0)), 0u);
        // A card named "Mail" gets "Mail value 0", "Mail value 1" and "Mail value 2" in three
        // fields in a row, so a value found in the wrong card or field can be recognised.
        for (int i = 0; i < fields; ++i) {
            const std::wstring value = std::wstring(name) + L" value " + std::to_wstring(i);
            ASSERT_EQ(card.SetCharField(uint16_t(DBWallet::DDCardRec::FIRST_CARD_FIELD + i), value.c_str()), 0u);
        }
    }

    // A card added and committed; answers its id.
    uint64_t addCard(const wchar_t* name, uint64_t parent, int32_t type = 17)
    {
        DBWallet::DDCardRec card;
        makeCard(card, name, parent, type);
        EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(card, true); }), 0u);
        // Read after the change, since the card was created without a definite id and gets one on
        // its way into the table.
        return card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
    }

    // Must stay before the wallet, which is built with its address and destroyed before it.
    kestrintesting::MemoryPlatform platform;
    TestCardWallet wallet{&platform};
};

// A file in the test's temporary folder, removed at the end.
class TemporaryFile {
public:
    TemporaryFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        // An unset or empty TMPDIR leads to /tmp. The process id, as in /tmp/name-4711, keeps test
        // processes running side by side apart. Two objects alive in one process need different
        // names.
        m_path = std::string(folder && *folder ? folder : "/tmp") + "/" + name + "-" + std::to_string(getpid());
        if (FILE* out = std::fopen(m_path.c_str(), "wb")) {
            // An empty vector may have a null data pointer, so the write is skipped; the empty
            // file is still created.
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    // A copy would remove the same path a second time, possibly while the other object still needs
    // it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Turns each byte into one wide character, which gives the right path as long as it is plain
    // ASCII.
    std::wstring path() const { return std::wstring(m_path.begin(), m_path.end()); }

private:
    std::string m_path;
};

} // namespace cardtest
