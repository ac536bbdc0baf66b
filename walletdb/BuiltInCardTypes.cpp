/*
 * Answers lookups by walking the card type table from its first entry. Every function here reaches
 * a type through findCardTypeDefinition, which falls back to the default entry, so a card type
 * needs no null check while a field lookup can still miss. Names are resolved separately, through
 * one shared holder per entry.
 */
#include "walletdb/BuiltInCardTypes.h"

#include "walletdb/ResourceString.h"

#include <memory>
#include <mutex>
#include <vector>

namespace DBWallet {

const CardTypeDefinition& findCardTypeDefinition(uint32_t cardType)
{
    for (uint32_t i = 0; i < kBuiltInCardTypeCount; ++i)
        if (kBuiltInCardTypes[i].type == cardType)
            return kBuiltInCardTypes[i];
    return kDefaultCardTypeDefinition;
}

const FieldDefinition* findFieldDefinition(uint32_t cardType, uint32_t fieldId)
{
    const CardTypeDefinition& definition = findCardTypeDefinition(cardType);
    // The upper half is dropped before comparing: 0x00030012 finds the field 0x0012.
    const uint32_t id = fieldId & 0xFFFF;
    for (uint32_t i = 0; i < definition.fieldCount; ++i)
        if (definition.fields[i].fieldId == id)
            return &definition.fields[i];
    return nullptr;
}

uint32_t getFieldTypeForCardType(uint32_t cardType, uint32_t fieldId)
{
    const FieldDefinition* field = findFieldDefinition(cardType, fieldId);
    return field ? field->fieldType : FieldTypeText;
}

int16_t getDefaultIconForCardType(uint32_t cardType) { return findCardTypeDefinition(cardType).defaultIcon; }

const wchar_t* getCardTypeName(uint32_t cardType)
{
    // One holder per table entry, shared by every thread; loading is guarded.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<ResourceString>> names = [] {
        std::vector<std::unique_ptr<ResourceString>> holders;
        for (uint32_t i = 0; i < kBuiltInCardTypeCount; ++i)
            holders.push_back(std::make_unique<ResourceString>(kBuiltInCardTypes[i].nameKey));
        return holders;
    }();
    // The distance from the table's start is a valid index only for an element of the table, so
    // the default entry must be one too.
    const size_t index = &findCardTypeDefinition(cardType) - kBuiltInCardTypes;
    std::lock_guard lock(mutex);
    const wchar_t* text = names[index]->text();
    return text ? text : L"";
}

} // namespace DBWallet
