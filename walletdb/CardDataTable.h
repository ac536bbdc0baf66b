#pragma once
#include "walletdb/RecordSetTable.h"

namespace DBWallet {

class Cryptor;

// The record-set table of a card section. The settings record says how the section's words are
// stored: encrypted as a whole with the wallet's cryptor (flag 0x0002), complemented (0x0080,
// or 0x0100 for another card section) or plain. A save always stores them complemented and
// makes the flags say so.
class CardDataTable : public RecordSetTable {
public:
    using RecordSetTable::RecordSetTable;

    // Not owned; needed only for a section encrypted as a whole.
    void setCryptor(Cryptor* cryptor) { m_cryptor = cryptor; }

    uint32_t save() override;

protected:
    uint32_t decodeAfterLoad() override;

private:
    uint32_t decrypt();

    Cryptor* m_cryptor = nullptr;
};

} // namespace DBWallet
