#pragma once
#include "walletdb/DDRecFldLister.h"
#include "walletmodel/ListerFailure.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DBWallet {
class DDCardRec;
}

// Writes the fields of a decrypted card into its "fields" element: one "field" per field number,
// carrying the value, the own type and the label that the record keeps in separate fields.
class WltXmlConverter::ToXmlFieldLister : public DBWallet::DDRecFldLister {
public:
    // Value fields have numbers 22 to 149; a field's own type (short) and label (text) are
    // numbered 150 higher.
    static constexpr uint16_t FIRST_VALUE = 22;
    static constexpr uint16_t LAST_VALUE = 149;
    static constexpr uint16_t TYPE_AND_LABEL_OFFSET = 150;

    ToXmlFieldLister(const DBWallet::DDCardRec& card, const wchar_t* cardName);

    // Walks the card and adds its "field" elements to `fields`, in the order their numbers first
    // come up.
    void write(xmlNode* fields);

    [[nodiscard]] uint32_t ListField(uint16_t id, const uint16_t* payload) override;

private:
    struct Field {
        uint16_t number = 0;
        std::optional<std::wstring> text;
        std::optional<uint16_t> type;
        std::optional<std::wstring> label;
    };
    Field& fieldNumbered(uint16_t number);
    [[nodiscard]] uint32_t takeField(uint16_t id, const uint16_t* payload);

    const DBWallet::DDCardRec& m_card;
    const wchar_t* m_cardName;
    std::vector<Field> m_fields;
    ListerFailure m_failure;
};
