/*
 * Changes the encryption of the card table by loading it whole, then passing it with both cryptors
 * to the lister.
 */
#include "walletdb/ChangeEncryptionRecordLister.h"
#include "walletdb/versions/CardData7.h"

namespace DBWallet {

uint32_t CardData7::reencryptAll(const Cryptor& oldCryptor, const Cryptor& newCryptor, ProgressReporter* progress,
                                 bool fullEncryption, bool reencryptFiles)
{
    // A load failure returns here, before any record is re-encrypted.
    if (uint32_t code = loadTable())
        return code;
    return ChangeEncryptionRecordLister::reencryptAll(m_table, m_database, oldCryptor, newCryptor, progress,
                                                      {fullEncryption, reencryptFiles});
}

} // namespace DBWallet
