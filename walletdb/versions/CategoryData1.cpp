/*
 * Reads a table of fixed-size records into the in-memory category tree and refuses to write one.
 * Settings are accepted only when their marker equals the record size. Loading then fetches the
 * records in one block, pads each to the widest layout and turns it into a Category with a fresh
 * id beside its old index. The finished list goes to CategoryData7, whose lookups work on it from
 * there.
 */
#include "walletdb/versions/CategoryData1.h"

#include "walletdb/Category.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>
#include <vector>

namespace DBWallet {

namespace {

// A category record, little-endian; records of versions 1 to 3 end after the name.
constexpr uint32_t OLD_INDEX = 0;
constexpr uint32_t DEFAULT_CARD_TYPE = 4;
constexpr uint32_t FLAGS = 6;
constexpr uint32_t ICON = 8;
constexpr uint32_t NAME = 16;
constexpr uint32_t NAME_UNITS = 32;
constexpr uint32_t TEMPLATE_NAME = 80;
constexpr uint32_t TEMPLATE_UNITS = 64;
// The name ends at 16 + 32 * 2 = 80, the template name at 80 + 64 * 2 = 208.
constexpr uint32_t WIDEST_RECORD = 208;

// UTF-16 units stored inside the record, ending at a 0 unit or with the field.
std::wstring fieldText(const uint8_t* record, uint32_t offset, uint32_t units)
{
    // Sized for the longer of the two fields; units must not exceed it.
    uint16_t text[TEMPLATE_UNITS];
    for (uint32_t i = 0; i < units; ++i)
        text[i] = getLE16(record + offset + 2 * i);
    return textOfUnits(text, units);
}

Category* categoryOf(const uint8_t* record)
{
    auto* category = new Category;
    category->setIdCompanion(getLE16(record + OLD_INDEX));
    category->setId(newUniqueId());
    category->setName(fieldText(record, NAME, NAME_UNITS).c_str());
    // The cast keeps the sign: a stored 0xFFFF becomes -1, not 65535.
    category->setDefaultCardType(int16_t(getLE16(record + DEFAULT_CARD_TYPE)));
    category->setDefaultTemplateName(fieldText(record, TEMPLATE_NAME, TEMPLATE_UNITS).c_str());
    category->setIconNumber(int16_t(getLE16(record + ICON)));
    category->setFlag((record[FLAGS] & 1) != 0);
    return category;
}

} // namespace

// recordSize must not exceed WIDEST_RECORD, the size of the buffer each record is copied into.
CategoryData1::CategoryData1(WalletDatabase& database, DBAccess& file, uint32_t recordSize)
    : CategoryData7(database, file), m_reader(file), m_recordSize(recordSize)
{}

uint32_t CategoryData1::create(SettingsRecord&) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t CategoryData1::save() { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t CategoryData1::attach(const SettingsRecord& settings)
{
    if (settings.get16(SettingsRecord::CATEGORY_MARKER) != m_recordSize)
        return DBW_DATABASE_FORMAT;
    return CategoryData7::attach(settings);
}

uint32_t CategoryData1::load()
{
    if (isLoaded())
        return RESULT_OK;
    clear();
    std::unique_ptr<CategoryList> root;
    // On failure the tree stays cleared and not loaded, so the next call reads again.
    if (uint32_t code = readRecords(root))
        return code;
    adoptTree(std::move(root));
    return RESULT_OK;
}

uint32_t CategoryData1::readRecords(std::unique_ptr<CategoryList>& root)
{
    if (uint32_t code = m_reader.bind(section()))
        return code;
    // Records of another size would be read as garbage.
    if (m_reader.recordSize() != m_recordSize)
        return DBW_DATABASE_FORMAT;
    uint32_t count = 0;
    if (uint32_t code = m_reader.count(count))
        return code;
    // Widened before multiplying: 60,000,000 records of 80 bytes would wrap a 32-bit product.
    std::vector<uint8_t> records(size_t(count) * m_recordSize);
    if (count > 0)
        if (uint32_t code = m_reader.read(0, count, records.data()))
            return code;

    root = std::make_unique<CategoryList>();
    for (uint32_t i = 0; i < count; ++i) {
        // Narrow records are widened with zeros: no template name.
        uint8_t record[WIDEST_RECORD] = {};
        std::memcpy(record, records.data() + size_t(i) * m_recordSize, m_recordSize);
        root->append(categoryOf(record));
    }
    return RESULT_OK;
}

} // namespace DBWallet
