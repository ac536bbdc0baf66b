#pragma once
#include "walletdb/versions/FileSxnData.h"

namespace DBWallet {

class DBAccess;
class WalletDatabase;

// The embedded-file table of formats 10 and later.
class FileSxnData10 : public FileSxnData {
public:
    // The database lists the cards that refer to sections.
    FileSxnData10(WalletDatabase& database, DBAccess& file) : m_database(database), m_file(file) {}

    [[nodiscard]] uint32_t readHeader(uint32_t section, uint32_t& length, uint8_t digest[16]) override;
    [[nodiscard]] uint32_t readFile(uint32_t section, ByteBuffer& data) override;
    [[nodiscard]] uint32_t storeFile(const uint8_t* bytes, uint32_t length, uint32_t& section) override;
    bool isEmbeddedFileSection(uint32_t section) override;
    [[nodiscard]] uint32_t deleteFileSection(uint32_t section) override;
    // Lists every card first and stops with the listing's error before deleting anything.
    [[nodiscard]] uint32_t RemoveUnusedFileSections(bool& anyRemoved) override;
    [[nodiscard]] uint32_t findFileSection(uint32_t length, const uint8_t digest[16], uint32_t& section) override;
    bool isEmbeddedFileSection(uint32_t section, const SettingsRecord& settings) override;

private:
    // The number of section entries the directory holds.
    [[nodiscard]] uint32_t sectionCount(uint32_t& count);
    bool isInUse(uint32_t section);

    WalletDatabase& m_database;
    DBAccess& m_file;
};

} // namespace DBWallet
