/*
 * Carries the cards of a table from one key to another, collecting the new records in a buffer.
 * reencryptAll loads the table, copies both key states and has the table pass its records to
 * listRecord; each card is duplicated, decrypted with the old key, protected with the new one and
 * appended. Embedded files are re-encrypted through the wallet while the walk runs, whereas the
 * card records are replaced only after it.
 */
#include "walletdb/ChangeEncryptionRecordLister.h"

#include "walletdb/CardDataTable.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/ProgressReporter.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/EncryptionData7.h"

namespace DBWallet {

ChangeEncryptionRecordLister::ChangeEncryptionRecordLister(WalletDatabase& wallet, Cryptor& oldCryptor,
                                                           Cryptor& newCryptor, ProgressReporter* progress,
                                                           Options options)
    : m_wallet(wallet), m_old(oldCryptor), m_new(newCryptor), m_progress(progress), m_options(options)
{}

uint32_t ChangeEncryptionRecordLister::listRecord(const uint16_t* record, int32_t, const uint16_t*)
{
    const uint32_t result = reencryptCard(record);
    if (result == RESULT_OK) {
        if (m_progress)
            m_progress->cardDone();
        return RESULT_OK;
    }
    if (!m_progress)
        return result;
    DDCardRec view;
    view.AttachRecord(record);
    m_progress->cardFailed(view.LongLongFieldValue(DDCardRec::CARD_ID), result);
    // The failure lives on only in the reporter, which is why reencryptAll asks it again after the
    // walk.
    return RESULT_OK;
}

uint32_t ChangeEncryptionRecordLister::reencryptCard(const uint16_t* record)
{
    DDCardRec card;
    // All work is done on a duplicate, so a step that fails halfway leaves the table's own record
    // as it was.
    if (uint32_t result = card.DupRecord(record))
        return result;
    if (uint32_t result = card.DecryptWith(m_old))
        return result;
    if (uint32_t result = card.SetProtection(m_new, true, m_options.fullEncryption))
        return result;
    // Files come before the append because reencryptFiles may delete fields of the card, and the
    // appended record must already lack them.
    if (m_options.reencryptFiles)
        if (uint32_t result = reencryptFiles(card))
            return result;
    return m_output.append(card.GetRecord());
}

uint32_t ChangeEncryptionRecordLister::reencryptFiles(DDCardRec& card)
{
    for (int slot : {DDCardRec::SLOT_ATTACHMENT, DDCardRec::SLOT_PICTURE}) {
        const uint16_t section = card.GetEmbeddedFileId(slot);
        // A section already done is under the new key; decrypting it again with the old key for a
        // second card would ruin it.
        if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED || section == 0 || isDone(section))
            continue;
        const uint32_t result = card.ReencryptEmbeddedFile(m_wallet, m_old, m_new, slot);
        if (result == DBS_TABLE_DOES_NOT_EXIST) {
            // The file is gone from the wallet; the card keeps no reference to nothing.
            if (uint32_t dropped = card.DeleteField(DDCardRec::sectionFieldOf(slot)))
                return dropped;
            if (uint32_t dropped = card.DeleteField(DDCardRec::pathFieldOf(slot)))
                return dropped;
            continue;
        }
        if (result != RESULT_OK)
            return result;
        markDone(section);
    }
    return RESULT_OK;
}

void ChangeEncryptionRecordLister::markDone(uint16_t section)
{
    // The flags are indexed by section number and grow on demand: marking section 5 first makes
    // six flags, 0 to 5.
    if (section >= m_done.size())
        m_done.resize(size_t(section) + 1, 0);
    m_done[section] = 1;
}

uint32_t ChangeEncryptionRecordLister::reencryptAll(CardDataTable& table, WalletDatabase& wallet,
                                                    const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                                    ProgressReporter* progress, Options options)
{
    if (uint32_t result = table.load())
        return result;
    CryptorEx oldKey;
    CryptorEx newKey;
    if (!copyKeyState(oldKey, oldCryptor) || !copyKeyState(newKey, newCryptor))
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    ChangeEncryptionRecordLister lister(wallet, oldKey, newKey, progress, options);
    if (uint32_t result = table.forEach(lister))
        return result;
    // A walk that returned RESULT_OK may still have skipped failing cards, so the failure count
    // decides whether the records may be replaced.
    if (progress && progress->failureCount() > 0)
        return progress->firstFailure();
    table.replaceRecords(lister.output());
    return table.save();
}

} // namespace DBWallet
