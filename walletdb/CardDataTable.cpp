/*
 * Turns the stored words of a card section into records and back, and keeps the settings flags in
 * step with the encoding on disk. A load decodes the words first, then drops the index and hands
 * out session ids, since ids can be read only from decoded records. A save goes the other way: it
 * puts the stored ids in, writes the words, puts the session ids back and updates the flags last.
 */
#include "walletdb/CardDataTable.h"

#include "base/SecureWipe.h"
#include "walletcrypto/Cryptor.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <memory>
#include <new>
#include <vector>

namespace DBWallet {

uint32_t CardDataTable::decodeAfterLoad()
{
    if (used() == 0)
        return RESULT_OK;
    if (uint32_t result = decodeWords())
        return result;
    dropIndex();
    m_twins.giveSessionIds(mutableWords(), used());
    return RESULT_OK;
}

uint32_t CardDataTable::decodeWords()
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(blockFile()))
        return result;
    // The flags differ by section: the card section may be encrypted or complemented, with
    // encryption checked first, while another section knows only its own complement flag.
    if (section() == settings.get16(SettingsRecord::CARD_SECTION)) {
        if (settings.hasFlag(SettingsRecord::FLAG_CARDS_ENCRYPTED))
            return decrypt();
        if (settings.hasFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED))
            complement(mutableWords(), uint32_t(used()));
    } else if (settings.hasFlag(SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED)) {
        complement(mutableWords(), uint32_t(used()));
    }
    return RESULT_OK;
}

uint32_t CardDataTable::decrypt()
{
    // A missing cryptor and a cryptor without a key give different results, so the caller can tell
    // setup from a password still to be given.
    if (!m_cryptor)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    if (!m_cryptor->isKeySet())
        return DBW_PASSWORD_NOT_GIVEN;

    // The cipher runs over the stored (little-endian) bytes of the words.
    const auto count = uint32_t(used());
    std::vector<uint8_t> bytes(size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i)
        putLE16(&bytes[2 * i], words()[i]);
    int64_t plainLength = 0;
    const bool decrypted = m_cryptor->decrypt(bytes.data(), bytes.data(), int64_t(bytes.size()), &plainLength);
    // The length comes from the cipher and bounds the copy below, so one outside the buffer is
    // refused; the buffer is wiped because it may already hold plain text.
    if (!decrypted || plainLength < 0 || plainLength > int64_t(bytes.size())) {
        cpplib::secureWipe(bytes.data(), bytes.size());
        return DCR_CANT_DECRYPT;
    }

    const uint32_t capacityWords = capacity();
    // The new array keeps the full capacity and starts zeroed, so words past a shorter plain text
    // are 0.
    std::unique_ptr<uint16_t[]> plain(new (std::nothrow) uint16_t[capacityWords]());
    if (!plain)
        return DBA_NOT_ENOUGH_MEMORY;
    const auto plainWords = uint32_t(plainLength / 2);
    for (uint32_t i = 0; i < plainWords; ++i)
        plain[i] = getLE16(&bytes[2 * i]);
    cpplib::secureWipe(bytes.data(), bytes.size());
    adopt(std::move(plain), int32_t(plainWords), capacityWords);
    return RESULT_OK;
}

uint32_t CardDataTable::save()
{
    if (isReadOnly())
        return DBA_ERR_NOT_WRITE_ENABLED;
    if (!needsSave())
        return RESULT_OK;
    SettingsRecord settings;
    if (uint32_t result = settings.read(blockFile()))
        return result;
    const bool cardSection = section() == settings.get16(SettingsRecord::CARD_SECTION);
    // This must follow the same precedence as decodeWords: with the encrypted flag set, the
    // complement flag says nothing about the stored words.
    const bool storedComplemented = cardSection ? !settings.hasFlag(SettingsRecord::FLAG_CARDS_ENCRYPTED) &&
                                                      settings.hasFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED)
                                                : settings.hasFlag(SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED);
    // Blocks before the first change still hold the old encoding: all of them must be rewritten.
    if (!storedComplemented)
        markAllChanged();
    // Stored ids stand in the table only while it is written. They are replaced again before the
    // result is looked at, so a failed save also leaves each card under its session id.
    const std::vector<CardIdTwins::Replaced> sessionIds = m_twins.storeIds(mutableWords(), used());
    const uint32_t saved = saveWords();
    CardIdTwins::restoreSessionIds(mutableWords(), sessionIds);
    if (saved)
        return saved;

    // The words are now complemented on disk, whatever the section held before: the flags
    // must say so, or the next load would decode them the old way.
    const uint16_t flags = settings.get16(SettingsRecord::FLAGS);
    if (cardSection) {
        settings.setFlag(SettingsRecord::FLAG_CARDS_ENCRYPTED, false);
        settings.setFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED, true);
    } else {
        settings.setFlag(SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED, true);
    }
    // Setting flags that were already right changes nothing, and the settings record is then not
    // written.
    if (settings.get16(SettingsRecord::FLAGS) == flags)
        return RESULT_OK;
    return settings.write(blockFile());
}

void CardDataTable::transactionCommitted()
{
    if (isLoaded())
        m_twins.committed(words(), used());
}

void CardDataTable::keepTwinIds()
{
    m_twins.keepSessionIds();
    // Session ids are in the words already without any edit having marked them, so the whole table
    // is marked for the next save to write them.
    markAllChanged();
}

} // namespace DBWallet
