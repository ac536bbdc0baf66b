/*
 * Finds, creates and remakes a wallet's reset card, and unlocks the wallet from typed keys with
 * its help. Each search hands a lister to forEachCard, and the lister ends the enumeration with
 * DDR_ENUMERATION_STOPPED once it has its card, so here that code means found while RESULT_OK
 * means that no card matched. ResetCardFinder works with the cryptor of an unlocked wallet, or
 * with none. ResetCardChecker instead derives a candidate key from the typed keys and each card's
 * pad, and leaves its caller's cryptor keyed with the one that fits.
 */
#include "base/PathUtils.h"
#include "base/SecureWipe.h"
#include "walletcrypto/CryptorEx.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/DDResetRecord.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>

namespace DBWallet {

namespace {

constexpr uint32_t kKeyRecordKeyType = 2;
constexpr uint16_t kInstructionsField = 0x8064;
constexpr size_t kNameSize = 256;

// Wipes a key buffer when it goes out of scope.
struct WipedKey {
    uint8_t bytes[DDResetRecord::kKeyMaterialSize] = {};
    ~WipedKey() { cpplib::secureWipe(bytes, sizeof bytes); }
};

bool isResetCard(const DDCardRec& card)
{
    return card.ShortFieldEquals(DDResetRecord::FIELD_SPECIAL_KIND, DDResetRecord::kResetCardKind);
}

// Finds the reset card; with a cryptor decrypted, and with a key only the one made for that key.
class ResetCardFinder : public DDCardRecLister {
public:
    ResetCardFinder(DDResetRecord& record, Cryptor* cryptor, const uint8_t* key)
        : m_record(record), m_cryptor(cryptor), m_key(key)
    {}

    // Copies each reset card into the caller's record before testing it, so after a search without
    // a match the record may still hold a rejected card. An error from copying or decrypting ends
    // the search, as it is returned to the enumeration.
    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        if (!isResetCard(card))
            return 0;
        if (uint32_t code = m_record.DupRecord(card.GetRecord()))
            return code;
        if (m_cryptor) {
            if (m_record.IsEncrypted())
                if (uint32_t code = m_record.DecryptWith(*m_cryptor))
                    return code;
            // The key is compared only when there is a cryptor, because the record must be
            // decrypted first. Without one, the first reset card met is taken as it is, encrypted
            // or not.
            if (m_key && !m_record.checkKeys(m_key, DDResetRecord::kKeyMaterialSize))
                return 0; // made for another key
        }
        return DDR_ENUMERATION_STOPPED;
    }

private:
    DDResetRecord& m_record;
    Cryptor* m_cryptor;
    const uint8_t* m_key;
};

// Finds the reset card that the typed keys open, and keys the cryptor with the recovered key.
class ResetCardChecker : public DDCardRecLister {
public:
    ResetCardChecker(CryptorEx& cryptor, const uint8_t* parsedKeys) : m_cryptor(cryptor), m_parsedKeys(parsedKeys) {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        if (!isResetCard(card))
            return 0;
        DDResetRecord record;
        // A card that can't be copied or decrypted is passed over, since another reset card may
        // still fit the typed keys.
        if (record.DupRecord(card.GetRecord()) != RESULT_OK)
            return 0;
        WipedKey candidate;
        // applyPad changes the buffer in place and each card has its own pad, so every card starts
        // from a fresh copy of the typed keys.
        std::memcpy(candidate.bytes, m_parsedKeys, sizeof candidate.bytes);
        record.applyPad(candidate.bytes, sizeof candidate.bytes);
        const uint8_t identity[kKeyIdentityBlockSize] = {};
        // The key id is stored in the record, which may still be encrypted, so the cryptor first
        // gets the candidate key with id 0.
        m_cryptor.setKey(identity, candidate.bytes, 0);
        if (record.IsEncrypted() && record.DecryptWith(m_cryptor) != RESULT_OK)
            return 0;
        // Decrypting without an error doesn't prove the key right; this check decides whether the
        // card was made for the candidate.
        if (!record.checkKeys(candidate.bytes, sizeof candidate.bytes))
            return 0;
        // Sets the same key again, now with the id read from the card, so that the caller's
        // cryptor holds both when the search stops.
        m_cryptor.setKey(identity, candidate.bytes, record.getKeyId());
        return DDR_ENUMERATION_STOPPED;
    }

private:
    CryptorEx& m_cryptor;
    const uint8_t* m_parsedKeys;
};

} // namespace

// Unlocked, it finds the reset card made for the current key and returns it decrypted. Locked, the
// finder gets no cryptor and ignores the key buffer, so the first reset card is returned as
// stored.
uint32_t Wallet::getEmergencyResetCard(DDResetRecord& record)
{
    WipedKey key;
    Cryptor* cryptor = isUnlocked() ? getCryptor() : nullptr;
    if (cryptor)
        cryptor->getKey(key.bytes, nullptr);
    ResetCardFinder finder(record, cryptor, key.bytes);
    const uint32_t result = forEachCard(finder, false);
    if (result == DDR_ENUMERATION_STOPPED)
        return RESULT_OK;
    // RESULT_OK means that the enumeration ran to its end without a match; other codes are errors
    // and are passed on.
    return result == RESULT_OK ? DBW_RECORD_NOT_FOUND : result;
}

// Needs an unlocked wallet, because the key the card is made from is read from the cryptor. The
// record is filled step by step and the first failing step returns its code; nothing is added to
// the wallet before the last line.
uint32_t Wallet::createEmergencyResetCard(uint64_t parentId, const wchar_t* paperLocation, const wchar_t* date,
                                          const wchar_t* instructions, DDResetRecord& record)
{
    if (!isUnlocked())
        return DBW_PASSWORD_NOT_GIVEN;
    if (getEncryptionKeyType() != kKeyRecordKeyType)
        return DBW_ENCRYPTION_TYPE;
    Cryptor* cryptor = getCryptor();
    if (!cryptor)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    const std::wstring walletName = getItemName(getFile());
    WipedKey key;
    uint64_t keyId = 0;
    cryptor->getKey(key.bytes, &keyId);

    if (uint32_t code = record.create(parentId, uint64_t(-1)))
        return code;
    if (uint32_t code = record.setDate(date))
        return code;
    if (uint32_t code = record.setWalletName(walletName.c_str()))
        return code;
    if (uint32_t code = record.setPaperLocation(paperLocation))
        return code;
    if (uint32_t code = record.setKeys(keyId, key.bytes))
        return code;
    if (uint32_t code = record.SetCharField(kInstructionsField, instructions))
        return code;

    // The name is read back from the record and replaced by the one suggested for this parent, so
    // the card is added under the suggested name.
    wchar_t name[kNameSize] = {};
    record.GetCharField(DDCardRec::NAME, name, kNameSize);
    wchar_t uniqueName[kNameSize] = {};
    if (uint32_t code = suggestCardName(parentId, name, uint64_t(-1), uniqueName, kNameSize))
        return code;
    if (uint32_t code = record.SetCharField(DDCardRec::NAME, uniqueName))
        return code;
    return addCard(record, true);
}

// Brings an existing reset card up to date with the current key. The flag is true only when the
// changed card was stored; RESULT_OK with a false flag means that the card already fitted the key.
uint32_t Wallet::remakeEmergencyResetCard(const wchar_t* date, DDResetRecord& record, bool& remade)
{
    remade = false;
    if (!isUnlocked())
        return DBW_PASSWORD_NOT_GIVEN;
    Cryptor* cryptor = getCryptor();
    if (!cryptor)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    // No key is given, so the finder accepts a card made for an earlier key, which is the very
    // card that needs remaking.
    ResetCardFinder finder(record, cryptor, nullptr);
    const uint32_t found = forEachCard(finder, false);
    if (found != DDR_ENUMERATION_STOPPED)
        return found == RESULT_OK ? DBW_RECORD_NOT_FOUND : found;
    WipedKey key;
    uint64_t keyId = 0;
    cryptor->getKey(key.bytes, &keyId);
    if (record.checkKeys(key.bytes, sizeof key.bytes))
        return RESULT_OK;
    // A new pad: nothing of the old keys carries over to the new ones.
    if (uint32_t code = record.DeleteField(DDResetRecord::FIELD_PAD))
        return code;
    if (uint32_t code = record.setKeys(keyId, key.bytes))
        return code;
    if (uint32_t code = record.setDate(date))
        return code;
    const uint32_t result = updateCard(record.LongLongFieldValue(DDCardRec::CARD_ID), record, true);
    remade = result == RESULT_OK;
    return result;
}

// Tries the typed keys on each reset card while the wallet's own cryptor plays no part; the key
// goes to loadKey only after a card has confirmed it.
uint32_t Wallet::emergencyUnlock(const wchar_t* key0, const wchar_t* key1, const wchar_t* key2, const wchar_t* key3)
{
    const wchar_t* const keys[4] = {key0, key1, key2, key3};
    WipedKey parsed;
    DDResetRecord::parseKeys(keys, parsed.bytes);
    CryptorEx cryptor;
    cryptor.setEncryptionType(kEncryptionTypeAes);
    ResetCardChecker checker(cryptor, parsed.bytes);
    const uint32_t result = forEachCard(checker, false);
    // The cards ran out without one that fits the keys, which is reported as a wrong password. A
    // wallet with no reset card gives the same answer.
    if (result == RESULT_OK)
        return DBW_INCORRECT_PASSWORD;
    if (result != DDR_ENUMERATION_STOPPED)
        return result;
    const CryptorEx key(cryptor);
    return loadKey(key);
}

} // namespace DBWallet
