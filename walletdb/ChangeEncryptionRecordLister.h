#pragma once
#include "walletdb/DataRecordLister.h"
#include "walletdb/RecordSetBuffer.h"

#include <cstdint>
#include <vector>

namespace DBWallet {

class CardDataTable;
class Cryptor;
class ProgressReporter;
class WalletDatabase;

// Re-encrypts every card of a card table from one key to another, with the embedded files its
// cards refer to, into a new buffer. Only when every card succeeded does the buffer replace the
// table's records and the table get saved; otherwise the table is left as it was. With a
// progress reporter a failing card is recorded and the walk goes on; without one the walk stops
// at the first failure.
class ChangeEncryptionRecordLister : public DataRecordLister {
public:
    struct Options {
        // Rebuild the protected part (new hash and random block) rather than only encrypt it.
        bool fullEncryption = true;
        // Re-encrypt the embedded files too; a file whose section is gone is dropped from its card.
        bool reencryptFiles = true;
    };

    ChangeEncryptionRecordLister(WalletDatabase& wallet, Cryptor& oldCryptor, Cryptor& newCryptor,
                                 ProgressReporter* progress, Options options);

    [[nodiscard]] uint32_t listRecord(const uint16_t* record, int32_t used, const uint16_t* words) override;

    RecordSetBuffer& output() { return m_output; }

    // The whole re-encryption of a table, as the card table runs it.
    [[nodiscard]] static uint32_t reencryptAll(CardDataTable& table, WalletDatabase& wallet, const Cryptor& oldCryptor,
                                               const Cryptor& newCryptor, ProgressReporter* progress, Options options);

private:
    [[nodiscard]] uint32_t reencryptCard(const uint16_t* record);
    [[nodiscard]] uint32_t reencryptFiles(class DDCardRec& card);
    bool isDone(uint16_t section) const { return section < m_done.size() && m_done[section]; }
    void markDone(uint16_t section);

    WalletDatabase& m_wallet;
    Cryptor& m_old;
    Cryptor& m_new;
    ProgressReporter* m_progress;
    Options m_options;
    RecordSetBuffer m_output;
    // One flag per embedded-file section already re-encrypted: cards may share a section.
    std::vector<uint8_t> m_done;
};

} // namespace DBWallet
