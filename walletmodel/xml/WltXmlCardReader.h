#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <string>

namespace DBWallet {
class DDCardRec;
}

// Builds the record of one "card" element of an imported document: header fields, display
// settings, the encrypted block (encrypted mode) or the fields (plain mode). Embedded files are the
// importer's, as they need the wallet.
class WltXmlCardReader {
public:
    WltXmlCardReader(const xmlNode* element, uint64_t categoryId, bool plainMode);

    // The card's name ("no name" when it has none), for messages.
    const std::wstring& name() const { return m_name; }
    // Makes `card` the new card; every failure is an exception.
    void read(DBWallet::DDCardRec& card) const;

private:
    void create(DBWallet::DDCardRec& card) const;
    void readHeader(DBWallet::DDCardRec& card) const;
    void readEncryptedData(DBWallet::DDCardRec& card) const;
    void readFields(DBWallet::DDCardRec& card) const;
    void readField(DBWallet::DDCardRec& card, const xmlNode* field) const;
    // A failed record change stops the import.
    void check(uint32_t result) const;
    [[noreturn]] void unparsable(const char* attribute, const std::string& value) const;

    const xmlNode* m_element;
    uint64_t m_categoryId;
    bool m_plainMode;
    std::wstring m_name;
};
