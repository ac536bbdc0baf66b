// Format-13 wallets: the random data key wrapped in three key records, unlock through the
// verifier, password changes that rewrite only the key records, new data keys, and taking over
// another copy's key records.
#include "walletdb/tests/WalletTestSupport.h"

#include "walletcrypto/PasswordKeyCost.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/EncryptionData13.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace DBWallet;
using namespace wallettest;

namespace {

// One key record read from the raw words by the record layout alone: length word, then fields
// whose id's top four bits give the size (short 1 word, long 2, 64-bit 4, binary a length word).
struct KeyRecord {
    // Field id to the words that follow the id. For a binary field the first of them is its length
    // word. A field that is absent makes at() throw, which fails the test.
    std::map<uint16_t, std::vector<uint16_t>> fields;

    uint16_t kind() const { return fields.at(0x0002).at(0); }
    uint64_t id(uint16_t field) const
    {
        const auto& w = fields.at(field);
        // The lowest word comes first, so {0x1234, 0, 0, 0} is 0x1234. Each word is widened before
        // the shift, because a shift by 32 or 48 would not fit an int.
        return uint64_t(w[0]) | uint64_t(w[1]) << 16 | uint64_t(w[2]) << 32 | uint64_t(w[3]) << 48;
    }
    // The bytes of a binary field, after checking that its length word is bytes / 2 + 1.
    std::vector<uint8_t> bytes(uint16_t field) const
    {
        const auto& w = fields.at(field);
        EXPECT_EQ(w.at(0), w.size());
        std::vector<uint8_t> out;
        // Starts at 1 to leave out the length word. Each word gives its low byte first: 0x0201
        // becomes 01, 02.
        for (size_t i = 1; i < w.size(); ++i) {
            out.push_back(uint8_t(w[i]));
            out.push_back(uint8_t(w[i] >> 8));
        }
        return out;
    }
};

// Splits a key ring into records. A record's length word counts itself, so its fields fill the
// words from at + 1 up to at + length, and the next record starts right there.
std::vector<KeyRecord> parseKeyRecords(const uint16_t* words, uint32_t count)
{
    std::vector<KeyRecord> records;
    for (uint32_t at = 0; at < count;) {
        const uint32_t length = words[at];
        EXPECT_GT(length, 0u);
        // A zero length would never move the walk forward, so it ends here with the records read
        // so far.
        if (length == 0)
            break;
        KeyRecord record;
        for (uint32_t i = at + 1; i < at + length;) {
            const uint16_t id = words[i];
            uint32_t size = 0;
            switch (id >> 12) {
            case 0x0: size = 1; break;
            case 0x4: size = 2; break;
            case 0xA: size = 4; break;
            // The length word counts itself: a 16-byte field has 9 here, that word and 8 of data,
            // and the walk moves on by 10 with the id.
            case 0xC: size = words[i + 1]; break;
            // The size of an unknown type cannot be told, so nothing after it could be read. The
            // record being parsed is dropped.
            default: ADD_FAILURE() << "unexpected field " << std::hex << id; return records;
            }
            record.fields[id] = std::vector<uint16_t>(words + i + 1, words + i + 1 + size);
            i += 1 + size;
        }
        records.push_back(record);
        at += length;
    }
    return records;
}

// Returns a copy of the wallet's key records, so that a test can hold the words from before a
// change, or from a wallet since closed, against later ones.
std::vector<uint16_t> keyRing(WalletDatabase& db)
{
    const uint16_t* words = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(db.getKeyRing(words, count), 0u);
    return std::vector<uint16_t>(words, words + count);
}

// Indexes of the three kinds in the parsed records.
std::map<uint16_t, KeyRecord> byKind(const std::vector<uint16_t>& words)
{
    // If a kind occurs twice the later record replaces the earlier one, so a test that cares about
    // duplicates has to count the parsed records as well.
    std::map<uint16_t, KeyRecord> kinds;
    for (const KeyRecord& record : parseKeyRecords(words.data(), uint32_t(words.size())))
        kinds[record.kind()] = record;
    return kinds;
}

// Writes the field's words over the record of the given kind in a copy of the key ring.
std::vector<uint16_t> withField(std::vector<uint16_t> words, uint16_t kind, uint16_t field,
                                const std::vector<uint16_t>& value)
{
    // Goes from record to record by their length words and searches only a record of the asked
    // kind. The ring came in by value, so the caller's copy stays as it was.
    for (uint32_t at = 0; at < words.size(); at += words[at]) {
        bool ofKind = false;
        for (uint32_t i = at + 1; i + 1 < at + words[at]; ++i)
            if (words[i] == 0x0002 && words[i + 1] == kind)
                ofKind = true;
        if (!ofKind)
            continue;
        for (uint32_t i = at + 1; i < at + words[at]; ++i)
            if (words[i] == field) {
                // Overwrites in place from the word after the id. The value must be no longer than
                // the field; the record and ring keep their lengths, so the result still parses.
                std::copy(value.begin(), value.end(), words.begin() + i + 1);
                return words;
            }
    }
    // Reached when no record of the kind has the field. The words go back unchanged and the test
    // is marked as failed, so that a case cannot pass on an intact ring.
    ADD_FAILURE() << "no such field";
    return words;
}

// Drops every record of the given kind. The others are copied whole, with their length words, so
// what remains is still a well-formed run of records.
std::vector<uint16_t> without(std::vector<uint16_t> words, uint16_t kind)
{
    std::vector<uint16_t> kept;
    for (uint32_t at = 0; at < words.size(); at += words[at]) {
        bool ofKind = false;
        for (uint32_t i = at + 1; i + 1 < at + words[at]; ++i)
            if (words[i] == 0x0002 && words[i + 1] == kind)
                ofKind = true;
        if (!ofKind)
            kept.insert(kept.end(), words.begin() + at, words.begin() + at + words[at]);
    }
    return kept;
}

// A format-13 wallet in a scratch file with two cards in one category, one of them with a picture.
// It starts without a setPassword call; tests make that call themselves when they need a known
// password.
struct Format13Wallet {
    explicit Format13Wallet(const char* name) : file(name)
    {
        uint32_t code = 0;
        db = openWallet(file, code, 13);
        EXPECT_EQ(code, 0u);
        home = addCategory(*db, L"Home");
        EXPECT_EQ(addCard(*db, home, L"Alarm", L"1234"), 0u);
        EXPECT_EQ(addCard(*db, home, L"Router", L"admin/admin", &picture), 0u);
    }
    // Decrypts the secrets of both cards and the picture and compares them with what the
    // constructor stored. Tests call it after each key change to show that the cards and the key
    // in use still belong together.
    void expectCardsReadable()
    {
        uint32_t code = 0;
        EXPECT_EQ(cardSecret(*db, home, L"Alarm", code), L"1234");
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(cardSecret(*db, home, L"Router", code), L"admin/admin");
        EXPECT_EQ(cardPicture(*db, home, L"Router", code), picture);
        EXPECT_EQ(code, 0u);
    }
    // Closes the wallet and opens its file anew, so that later checks see what was stored and not
    // what the old object held in memory. A failed ASSERT leaves only this function, not the test
    // that called it.
    void reopen()
    {
        // The old object has to be gone before the file is opened a second time.
        db.reset();
        uint32_t code = 0;
        db = openWallet(file, code);
        ASSERT_EQ(code, 0u);
    }

    // Declared before db, so it is destroyed after it: the wallet closes while its file object
    // still exists.
    ScratchFile file;
    Database db;
    uint64_t home = 0;
    // An odd number of bytes, so the picture does not fill a whole number of 16-bit words.
    std::vector<uint8_t> picture = std::vector<uint8_t>(777, 0xC3);
};

// Sets the time a new password key should take for the scope (the suites run with 0, the minimum).
class PasswordKeyTime {
public:
    explicit PasswordKeyTime(const char* milliseconds)
    {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (const char* old = std::getenv(kName))
            m_old = old;
        setenv(kName, milliseconds, 1);
    }
    ~PasswordKeyTime()
    {
        // An empty old value counts as not set, so a variable that was set but empty is removed
        // here.
        if (m_old.empty())
            unsetenv(kName);
        else
            setenv(kName, m_old.c_str(), 1);
    }

private:
    static constexpr const char* kName = "KESTRIN_PASSWORD_KEY_MS";
    std::string m_old;
};

// Reads the iteration count out of the password key record (kind 2), low word first: 20000 is
// stored as {0x4E20, 0}.
uint32_t storedIterations(WalletDatabase& db)
{
    const std::vector<uint16_t> count = byKind(keyRing(db)).at(2).fields.at(0x4005);
    return uint32_t(count[0] | count[1] << 16);
}

} // namespace

// Sets one password at the minimum count and one at a timed count, and reopens the wallet after
// each. Unlocking has to use the count in the record, not the one the program would choose at that
// moment.
TEST(EncryptionData13, ANewPasswordKeyTakesTheTimedCountAndAnyStoredCountStillOpens)
{
    Format13Wallet wallet("ed13-iterations");
    {
        // A count of 20000 is what older files hold.
        PasswordKeyTime minimum("0");
        ASSERT_EQ(wallet.db->setPassword(L"old"), 0u);
    }
    EXPECT_EQ(storedIterations(*wallet.db), 20000u);
    wallet.reopen();
    ASSERT_EQ(wallet.db->providePassword(L"old"), 0u);
    wallet.expectCardsReadable();

    // Stays in force to the end of the test, so the no-password step below also runs with 100 ms
    // asked for.
    PasswordKeyTime timed("100");
    ASSERT_EQ(wallet.db->setPassword(L"new"), 0u);
    const uint32_t count = storedIterations(*wallet.db);
    // A loaded machine may time 0.1 s below the minimum; any real cost still lands above it.
    EXPECT_EQ(count, timedPasswordKeyIterations(100));
    // The first bound holds at any speed because the minimum is a floor. The next line asks for a
    // whole minute, so that even a slow machine gets past the floor and the timing is seen to
    // matter.
    EXPECT_GE(count, 20000u);
    EXPECT_GT(timedPasswordKeyIterations(60000), 20000u);
    uint32_t keyType = 0, exported = 0;
    ByteBuffer salt, iv, verifier;
    ASSERT_EQ(wallet.db->exportKeyRecords(keyType, exported, salt, iv, verifier), 0u);
    EXPECT_EQ(exported, count) << "another copy checks a password with the stored count";
    wallet.reopen();
    EXPECT_EQ(wallet.db->providePassword(L"old"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(wallet.db->providePassword(L"new"), 0u);
    wallet.expectCardsReadable();

    // The no-password wallet's password is public: it gets the minimum, and opens by itself.
    ASSERT_EQ(wallet.db->setNoPassword(), 0u);
    // Still the minimum although 100 ms is asked for, so the time setting has no effect on a
    // no-password wallet.
    EXPECT_EQ(storedIterations(*wallet.db), 20000u);
    wallet.reopen();
    EXPECT_TRUE(wallet.db->isUnlocked());
    wallet.expectCardsReadable();
}

// Runs lock and unlock with keys made at a count of 1, then checks that the normal counts return.
// PasswordKeyTime is held at 0 throughout, which makes the count expected at the end the exact
// minimum.
TEST(EncryptionData13, KeysMadeAtTheTestingCountHoldItAndOpenOnlyWithTheirPassword)
{
    Format13Wallet wallet("ed13-testing-count");
    PasswordKeyTime minimum("0");
    // Resets the count in its destructor, because a failing ASSERT returns from the test early and
    // later tests would otherwise go on making keys at a count of 1.
    struct LeastCount {
        LeastCount() { setPasswordKeyIterationsForTesting(1); }
        ~LeastCount() { setPasswordKeyIterationsForTesting(0); }
    };
    {
        LeastCount least;
        ASSERT_EQ(wallet.db->setPassword(L"pässwörd"), 0u);
        EXPECT_EQ(storedIterations(*wallet.db), 1u);
        wallet.reopen();
        // Differs from the right password in one letter, a for ä, so a low count must not make the
        // check any looser.
        EXPECT_EQ(wallet.db->providePassword(L"passwörd"), DBW_INCORRECT_PASSWORD);
        ASSERT_EQ(wallet.db->providePassword(L"pässwörd"), 0u);
        wallet.expectCardsReadable();
        ASSERT_EQ(wallet.db->setNoPassword(), 0u);
        EXPECT_EQ(storedIterations(*wallet.db), 1u);
        wallet.reopen();
        EXPECT_TRUE(wallet.db->isUnlocked());
        wallet.expectCardsReadable();
    }
    // Back to the program's counts once the test support lets go.
    ASSERT_EQ(wallet.db->setPassword(L"pässwörd"), 0u);
    EXPECT_EQ(storedIterations(*wallet.db), kMinPasswordKeyIterations);
    ASSERT_EQ(wallet.db->setNoPassword(), 0u);
    EXPECT_EQ(storedIterations(*wallet.db), kMinPasswordKeyIterations);
}

// A reopened wallet stays locked through wrong and empty passwords and opens with the right one.
TEST(EncryptionData13, PasswordLocksTheReopenedWalletAndOnlyTheRightOneOpensIt)
{
    Format13Wallet wallet("ed13-password");
    EXPECT_EQ(wallet.db->getEncryptionKeyType(), 2u);
    ASSERT_EQ(wallet.db->setPassword(L"pässwörd"), 0u);
    wallet.reopen();
    EXPECT_EQ(wallet.db->getDatabaseVersion(), 13u);
    EXPECT_FALSE(wallet.db->isUnlocked());
    // Taken while the wallet is locked. The comparison after the failed attempts shows that a
    // wrong password writes nothing to the file.
    const std::vector<uint8_t> before = fileBytes(wallet.file);
    EXPECT_EQ(wallet.db->providePassword(L"passwörd"), DBW_INCORRECT_PASSWORD);
    EXPECT_EQ(wallet.db->providePassword(L""), DBW_INCORRECT_PASSWORD);
    EXPECT_FALSE(wallet.db->isUnlocked());
    EXPECT_EQ(fileBytes(wallet.file), before);
    ASSERT_EQ(wallet.db->providePassword(L"pässwörd"), 0u);
    wallet.expectCardsReadable();
}

// Checks the stored records field by field, then recomputes the verifier from the stored fields
// and the password alone. The same ids and values must also come back through the wallet's own
// calls.
TEST(EncryptionData13, KeyRecordsHoldExactlyTheirFieldsAndUnwrapToTheDataKey)
{
    Format13Wallet wallet("ed13-records");
    ASSERT_EQ(wallet.db->setPassword(L"pässwörd"), 0u);
    const std::vector<uint16_t> words = keyRing(*wallet.db);
    const std::vector<KeyRecord> records = parseKeyRecords(words.data(), uint32_t(words.size()));
    // Three records here and three different kinds below together mean exactly one record of each
    // kind.
    ASSERT_EQ(records.size(), 3u);
    std::map<uint16_t, KeyRecord> kinds;
    for (const KeyRecord& record : records)
        kinds[record.kind()] = record;
    ASSERT_EQ(kinds.size(), 3u);
    const KeyRecord& verifier = kinds.at(1);
    const KeyRecord& passwordKey = kinds.at(2);
    const KeyRecord& dataKey = kinds.at(3);

    // The map iterates in ascending id order, so the lists below are sorted whatever order the
    // fields have in the record. Comparing whole lists also catches a field too many.
    auto fieldIds = [](const KeyRecord& record) {
        std::vector<uint16_t> ids;
        for (const auto& [id, payload] : record.fields)
            ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(fieldIds(verifier), (std::vector<uint16_t>{0x0002, 0xA001, 0xA003, 0xC006, 0xC007}));
    EXPECT_EQ(fieldIds(passwordKey), (std::vector<uint16_t>{0x0002, 0x4005, 0xA001, 0xA003, 0xC004}));
    EXPECT_EQ(fieldIds(dataKey), (std::vector<uint16_t>{0x0002, 0xA001, 0xA003, 0xC006}));
    EXPECT_EQ(verifier.bytes(0xC006).size(), 48u);
    EXPECT_EQ(verifier.bytes(0xC007).size(), 16u);
    EXPECT_EQ(passwordKey.bytes(0xC004).size(), 32u);
    const auto& count = passwordKey.fields.at(0x4005);
    const uint32_t storedCount = uint32_t(count[0] | count[1] << 16);
    EXPECT_EQ(storedCount, passwordKeyIterations());
    EXPECT_EQ(dataKey.bytes(0xC006).size(), 64u);

    // The links: verifier and password key name each other, the data key names the password key.
    EXPECT_EQ(verifier.id(0xA003), passwordKey.id(0xA001));
    EXPECT_EQ(passwordKey.id(0xA003), verifier.id(0xA001));
    EXPECT_EQ(dataKey.id(0xA003), passwordKey.id(0xA001));
    // The names mislead: getKeyId answers the id of the data key (kind 3), and getPasswordKeyId
    // that of the verifier record (kind 1), not of the password key record (kind 2).
    uint64_t keyId = 0, verifierId = 0;
    ASSERT_EQ(wallet.db->getKeyId(keyId), 0u);
    ASSERT_EQ(wallet.db->getPasswordKeyId(verifierId), 0u);
    EXPECT_EQ(keyId, dataKey.id(0xA001));
    EXPECT_EQ(verifierId, verifier.id(0xA001));

    // The verifier is the password's under the stored salt and block (the derivation is checked
    // against OpenSSL in the cryptography's tests), and the card cryptor holds the key record's id.
    const std::vector<uint8_t> salt = passwordKey.bytes(0xC004);
    const std::vector<uint8_t> block = verifier.bytes(0xC007);
    uint8_t derived[32];
    uint8_t expectedVerifier[48];
    ASSERT_EQ(EncryptionData13::computePasswordVerifier(L"pässwörd", storedCount, salt.data(), 32, block.data(),
                                                        derived, expectedVerifier),
              0u);
    EXPECT_EQ(std::vector<uint8_t>(expectedVerifier, expectedVerifier + 48), verifier.bytes(0xC006));
    // The cryptor in memory must carry the same id as the stored data key record.
    uint8_t cardKey[32];
    uint64_t cardKeyId = 0;
    wallet.db->getCryptor()->getKey(cardKey, &cardKeyId);
    EXPECT_EQ(cardKeyId, keyId);

    uint32_t keyType = 0, iterations = 0;
    ByteBuffer exportedSalt, exportedIv, exportedVerifier;
    ASSERT_EQ(wallet.db->exportKeyRecords(keyType, iterations, exportedSalt, exportedIv, exportedVerifier), 0u);
    EXPECT_EQ(keyType, 2u);
    EXPECT_EQ(iterations, storedCount);
    EXPECT_EQ(std::vector<uint8_t>(exportedSalt.data(), exportedSalt.data() + exportedSalt.size()), salt);
    // The exported iv is the block of the verifier record, while salt and count come from the
    // password key record.
    EXPECT_EQ(std::vector<uint8_t>(exportedIv.data(), exportedIv.data() + exportedIv.size()), block);

    // The records live in a section of their own named at offset 168; format 13 has no second
    // card section.
    SettingsRecord settings;
    ASSERT_EQ(wallet.db->getSettings(settings.bytes, SettingsRecord::SIZE), 0u);
    EXPECT_EQ(settings.get16(SettingsRecord::LENGTH), 172u);
    const uint16_t section = settings.get16(SettingsRecord::KEY_RECORD_SECTION);
    EXPECT_GE(section, 2u);
    EXPECT_EQ(settings.get16(SettingsRecord::SECOND_CARD_SECTION), 0u);
    uint8_t entry[BlockFileLayout::ENTRY_SIZE];
    ASSERT_EQ(wallet.db->getBlockFile()->getSectionEntry(section, entry), 0u);
    EXPECT_EQ(entry[BlockFileLayout::ENTRY_TYPE], 3u);
    EXPECT_EQ(entry[BlockFileLayout::ENTRY_INFO], 2u);

    WalletDatabase::KeyIdentity identity;
    ASSERT_EQ(wallet.db->getKeyInfo(identity), 0u);
    // In this format the first 8 bytes of passwordHash hold the data key's id. They are copied out
    // with memcpy, as a byte array need not be aligned for a 64-bit read.
    uint64_t identityId = 0;
    memcpy(&identityId, identity.passwordHash, 8);
    EXPECT_EQ(identityId, keyId);
    // Starts as true so that the check below proves the call clears it, even though it answers
    // that the function is not supported.
    bool matches = true;
    EXPECT_EQ(wallet.db->matchesPasswordHash(identity.passwordHash, matches), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_FALSE(matches);
}

// A password change gives the password key and verifier new ids, a new salt and a new block, but
// keeps the data key. The card table therefore stays the same word for word, with nothing to
// encrypt again.
TEST(EncryptionData13, PasswordChangeRewritesOnlyTheKeyRecords)
{
    Format13Wallet wallet("ed13-change");
    ASSERT_EQ(wallet.db->setPassword(L"first"), 0u);
    const std::vector<uint16_t> cards = cardTableWords(*wallet.db);
    const auto before = byKind(keyRing(*wallet.db));

    ASSERT_EQ(wallet.db->setPassword(L"second"), 0u);
    EXPECT_EQ(cardTableWords(*wallet.db), cards);
    const auto after = byKind(keyRing(*wallet.db));
    // The data key's id survives, and with it the cards' encryption. The four checks that follow
    // would fail if the change reused old salt, block or ids.
    EXPECT_EQ(after.at(3).id(0xA001), before.at(3).id(0xA001));
    EXPECT_NE(after.at(2).bytes(0xC004), before.at(2).bytes(0xC004));
    EXPECT_NE(after.at(1).bytes(0xC007), before.at(1).bytes(0xC007));
    EXPECT_NE(after.at(1).id(0xA001), before.at(1).id(0xA001));
    EXPECT_NE(after.at(2).id(0xA001), before.at(2).id(0xA001));
    wallet.expectCardsReadable();

    wallet.reopen();
    EXPECT_EQ(wallet.db->providePassword(L"first"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(wallet.db->providePassword(L"second"), 0u);
    EXPECT_EQ(cardTableWords(*wallet.db), cards);
    wallet.expectCardsReadable();
}

// Entering and leaving no-password mode each make a new data key and encrypt the cards again,
// unlike a change from one password to another.
TEST(EncryptionData13, NoPasswordModeMakesANewDataKeyAndLeavingItAnother)
{
    Format13Wallet wallet("ed13-nopassword");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    uint64_t first = 0;
    ASSERT_EQ(wallet.db->getKeyId(first), 0u);
    const std::vector<uint16_t> cardsUnderFirst = cardTableWords(*wallet.db);

    ASSERT_EQ(wallet.db->setNoPassword(), 0u);
    uint64_t second = 0;
    ASSERT_EQ(wallet.db->getKeyId(second), 0u);
    EXPECT_NE(second, first);
    // The cards themselves are unchanged, so different words mean they were encrypted again under
    // the second key.
    EXPECT_NE(cardTableWords(*wallet.db), cardsUnderFirst);
    SettingsRecord settings;
    ASSERT_EQ(wallet.db->getSettings(settings.bytes, SettingsRecord::SIZE), 0u);
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD));
    wallet.expectCardsReadable();

    wallet.reopen();
    EXPECT_TRUE(wallet.db->isUnlocked());
    // The wallet has opened by itself with the default password, and reports that one as its own.
    EXPECT_STREQ(wallet.db->getPassword(), defaultWalletPassword());
    wallet.expectCardsReadable();

    ASSERT_EQ(wallet.db->setPassword(L"again"), 0u);
    uint64_t third = 0;
    ASSERT_EQ(wallet.db->getKeyId(third), 0u);
    // The second key could be unwrapped with the default password, so it must not stay in use once
    // the wallet has a real one. The third must not be the first again either.
    EXPECT_NE(third, second);
    EXPECT_NE(third, first);
    wallet.reopen();
    EXPECT_FALSE(wallet.db->isUnlocked());
    ASSERT_EQ(wallet.db->providePassword(L"again"), 0u);
    wallet.expectCardsReadable();
}

// Plants damaged key rings in the file and checks that the right and the wrong password get the
// same answer. Were the password examined first, the wrong one would be answered with
// DBW_INCORRECT_PASSWORD.
TEST(EncryptionData13, KeyRecordsThatDoNotBelongTogetherAreRefusedBeforeAnyDerivation)
{
    Format13Wallet wallet("ed13-links");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    const std::vector<uint16_t> good = keyRing(*wallet.db);
    const uint64_t verifierId = byKind(good).at(1).id(0xA001);

    struct Case {
        const char* what;
        std::vector<uint16_t> words;
        uint32_t withRightPassword;
        uint32_t withWrongPassword;
    };
    // The words of the id, lowest first, with the lowest inverted. One changed word is enough to
    // make sure that the link cannot match the verifier.
    const std::vector<uint16_t> wrongLink = {uint16_t(~verifierId), uint16_t(verifierId >> 16),
                                             uint16_t(verifierId >> 32), uint16_t(verifierId >> 48)};
    const Case cases[] = {
        // A wrong password would give 49 after the derivation; 56 shows none ran.
        {"password key links elsewhere", withField(good, 2, 0xA003, wrongLink), DBW_ENCRYPTION_NOT_INITIALIZED,
         DBW_ENCRYPTION_NOT_INITIALIZED},
        {"no wrapped data key", without(good, 3), DBW_RECORD_NOT_FOUND, DBW_RECORD_NOT_FOUND},
        {"no verifier", without(good, 1), DBW_RECORD_NOT_FOUND, DBW_RECORD_NOT_FOUND},
        {"no iterations", withField(good, 2, 0x4005, {0, 0}), DBW_ENCRYPTION_NOT_INITIALIZED,
         DBW_ENCRYPTION_NOT_INITIALIZED},
    };
    for (const Case& c : cases) {
        // replaceKeyRing stores the words even though they do not fit together, which is what lets
        // the test plant them. The reopen then makes the wallet read them from its file.
        ASSERT_EQ(
            change(*wallet.db, [&] { return wallet.db->replaceKeyRing(c.words.data(), uint32_t(c.words.size())); }), 0u)
            << c.what;
        wallet.reopen();
        EXPECT_EQ(wallet.db->providePassword(L"wrong"), c.withWrongPassword) << c.what;
        EXPECT_EQ(wallet.db->providePassword(L"pw"), c.withRightPassword) << c.what;
        EXPECT_FALSE(wallet.db->isUnlocked()) << c.what;
        // Puts the good ring back so that each case starts from the same state. This works while
        // the wallet is still locked.
        ASSERT_EQ(change(*wallet.db, [&] { return wallet.db->replaceKeyRing(good.data(), uint32_t(good.size())); }),
                  0u);
    }
    wallet.reopen();
    ASSERT_EQ(wallet.db->providePassword(L"pw"), 0u);
    wallet.expectCardsReadable();
}

// Two copies of one file share a data key until one gets a new one. A password change in the copy
// leaves that key alone, so its records can be merged into the first wallet, which then opens with
// the copy's password.
TEST(EncryptionData13, KeyRecordsOfACopyThatSharesTheDataKeyCarryItsPasswordOver)
{
    Format13Wallet wallet("ed13-adopt");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    // The wallet is closed before its file is copied, so the copy is not taken from a file in use.
    wallet.db.reset();
    ScratchFile copyFile("ed13-adopt-copy");
    std::filesystem::copy_file(wallet.file.path(), copyFile.path());
    wallet.reopen();
    ASSERT_EQ(wallet.db->providePassword(L"pw"), 0u);

    uint32_t code = 0;
    Database copy = openWallet(copyFile, code);
    ASSERT_EQ(code, 0u);
    ASSERT_EQ(copy->providePassword(L"pw"), 0u);
    ASSERT_EQ(copy->setPassword(L"changed elsewhere"), 0u);
    const std::vector<uint16_t> copyWords = keyRing(*copy);

    // Records that do not link up are refused even when they share the data key.
    const uint64_t copyVerifier = byKind(copyWords).at(1).id(0xA001);
    // Inverting the lowest word alone already makes the link differ from the verifier's id,
    // whatever the other three hold.
    const std::vector<uint16_t> broken = withField(copyWords, 2, 0xA003, {uint16_t(~copyVerifier), 0, 0, 0});
    const std::vector<uint16_t> ownBefore = keyRing(*wallet.db);
    EXPECT_EQ(change(*wallet.db, [&] { return wallet.db->mergeKeyRing(broken.data(), uint32_t(broken.size())); }),
              DBW_ENCRYPTION_NOT_INITIALIZED);
    // A refused merge must leave the wallet's own records as they were, or its password would no
    // longer open it.
    EXPECT_EQ(keyRing(*wallet.db), ownBefore);

    ASSERT_EQ(change(*wallet.db, [&] { return wallet.db->mergeKeyRing(copyWords.data(), uint32_t(copyWords.size())); }),
              0u);
    // The ring is taken over whole, word for word, and not merged record by record.
    EXPECT_EQ(keyRing(*wallet.db), copyWords);
    wallet.reopen();
    // The old password is out with the old records. The cards were never encrypted again, yet they
    // open below, because both rings wrap the same data key.
    EXPECT_EQ(wallet.db->providePassword(L"pw"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(wallet.db->providePassword(L"changed elsewhere"), 0u);
    wallet.expectCardsReadable();
}

// Another new wallet has a data key of its own. Taking over its records would leave this wallet's
// cards encrypted under a key that the ring no longer holds.
TEST(EncryptionData13, KeyRecordsOfAnotherDataKeyAreRefusedAndChangeNothing)
{
    Format13Wallet wallet("ed13-foreign");
    ScratchFile otherFile("ed13-foreign-other");
    uint32_t code = 0;
    Database other = openWallet(otherFile, code, 13);
    ASSERT_EQ(code, 0u);
    const std::vector<uint16_t> foreign = keyRing(*other);

    const std::vector<uint16_t> before = keyRing(*wallet.db);
    // The whole file is compared as well as the ring, so a refused merge may not leave a trace
    // anywhere else.
    const std::vector<uint8_t> fileBefore = fileBytes(wallet.file);
    EXPECT_EQ(change(*wallet.db, [&] { return wallet.db->mergeKeyRing(foreign.data(), uint32_t(foreign.size())); }),
              DBW_RECORD_NOT_FOUND);
    EXPECT_EQ(keyRing(*wallet.db), before);
    EXPECT_EQ(fileBytes(wallet.file), fileBefore);
    // A ring without its password key record is refused with the same code.
    const std::vector<uint16_t> incomplete = without(foreign, 2);
    EXPECT_EQ(wallet.db->mergeKeyRing(incomplete.data(), uint32_t(incomplete.size())), DBW_RECORD_NOT_FOUND);
}

// Hands the wallet a data key and id chosen by the caller. The wallet must hold its password key
// to wrap the new data key, so the call is refused on a fresh wallet and again after lock.
TEST(EncryptionData13, ANewDataKeyFromOutsideReencryptsTheCards)
{
    Format13Wallet wallet("ed13-replace");
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i * 11);
    // A new wallet has no password key until it is unlocked.
    EXPECT_EQ(wallet.db->reencrypt(0x1234, key, nullptr), DBW_PASSWORD_NOT_GIVEN);
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    const std::vector<uint16_t> before = cardTableWords(*wallet.db);

    ASSERT_EQ(wallet.db->reencrypt(0x1234, key, nullptr), 0u);
    uint64_t keyId = 0;
    ASSERT_EQ(wallet.db->getKeyId(keyId), 0u);
    // The id is stored as given, not replaced by a generated one.
    EXPECT_EQ(keyId, 0x1234u);
    EXPECT_NE(cardTableWords(*wallet.db), before);
    uint8_t cardKey[32];
    wallet.db->getCryptor()->getKey(cardKey, nullptr);
    EXPECT_EQ(0, memcmp(cardKey, key, 32));
    wallet.expectCardsReadable();

    wallet.reopen();
    // The password is still the one set before, since reencrypt replaces the data key and not the
    // password.
    ASSERT_EQ(wallet.db->providePassword(L"pw"), 0u);
    wallet.expectCardsReadable();
    ASSERT_EQ(wallet.db->lock(), 0u);
    EXPECT_EQ(wallet.db->reencrypt(0x5678, key, nullptr), DBW_PASSWORD_NOT_GIVEN);
}

// setNoPassword replaces password, key records and data key inside a transaction that the caller
// then ends with an error. File and memory must both go back, or later cards would be written
// under a key that the file does not hold.
TEST(EncryptionData13, APasswordChangeRolledBackByTheCallerLeavesTheOldKeysInUse)
{
    Format13Wallet wallet("ed13-rollback");
    ASSERT_EQ(wallet.db->setPassword(L"old"), 0u);
    const std::vector<uint16_t> ringBefore = keyRing(*wallet.db);
    uint64_t keyBefore = 0;
    ASSERT_EQ(wallet.db->getKeyId(keyBefore), 0u);

    // A new data key inside the caller's transaction, which then fails.
    ASSERT_EQ(wallet.db->beginTransaction(true), 0u);
    ASSERT_EQ(wallet.db->setNoPassword(), 0u);
    // Proves that the change had really reached the records before the roll back, so the equality
    // checked later means something.
    EXPECT_NE(keyRing(*wallet.db), ringBefore);
    // Ending with an error code rolls the changes back and returns that same code.
    EXPECT_EQ(wallet.db->endTransaction(DBW_ERR_COPYFAILED), DBW_ERR_COPYFAILED);

    EXPECT_STREQ(wallet.db->getPassword(), L"old");
    EXPECT_EQ(keyRing(*wallet.db), ringBefore);
    uint64_t cardKeyId = 0;
    uint8_t cardKey[32];
    // The ring alone would not show a cryptor left on the discarded key, so the key in memory is
    // checked as well.
    wallet.db->getCryptor()->getKey(cardKey, &cardKeyId);
    EXPECT_EQ(cardKeyId, keyBefore);
    wallet.expectCardsReadable();
    // The open wallet goes on working under the old key: a card added now opens after a reopen.
    ASSERT_EQ(addCard(*wallet.db, wallet.home, L"Later", L"after the roll back"), 0u);
    ASSERT_EQ(wallet.db->setPasswordHint(L"h"), 0u);
    wallet.reopen();
    ASSERT_EQ(wallet.db->providePassword(L"old"), 0u);
    // Reading the card after the reopen proves it was written under the stored key. Under the
    // discarded one it would have been readable only until the wallet was closed.
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(*wallet.db, wallet.home, L"Later", code), L"after the roll back");
    wallet.expectCardsReadable();
}
