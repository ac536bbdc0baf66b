// The cards of an upgrade: each stored record of the old file is decrypted, converted step by
// step to today's layout, given its embedded files in the new file and added there.
#include "walletcrypto/Cryptor.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DataRecordLister.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/PackedBitmap.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/CardUpgradeSteps.h"
#include "walletdb/upgrade/WalletUpgrader.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <string>

namespace DBWallet {

namespace {

// A card of version 6 or older has no category to go to: the new file has none.
constexpr uint32_t kNoCategoryForOldCard = 666;
// Cards of format 9 and later are encrypted from this delimiter, older ones from 0x1009.
constexpr uint16_t kOldDelimiter = 0x1009;
// An embedded file of format 9 starts with a random block before its data.
constexpr uint32_t kVersion9RandomBytes = 16;

// Failures of a card's own data: with a list of cards unable to upgrade they only skip the card.
// Failures of the files, of memory or of the keys end the upgrade, whatever the caller keeps.
bool isCardFailure(uint32_t code)
{
    if ((code & 0x80000000u) || code <= DBA_ERR_SIZE_ZERO_FILE)
        return false;
    switch (code) {
    case DBW_NOT_ENOUGH_MEMORY:
    case DBW_PASSWORD_NOT_GIVEN:
    case DBW_ENCRYPTION_NOT_INITIALIZED:
    case kNoCategoryForOldCard:
    case DDR_CAN_NOT_ALLOCATE_MEMORY:
    case DCR_CANT_ENCRYPT:
    case DBS_NOT_ENOUGH_MEMORY:
    case DBS_TABLE_NOT_OPEN: return false;
    default: return true;
    }
}

// Depth first: the category that cards of an old file name by this index.
const Category* findByOldIndex(const CategoryList& list, uint16_t index)
{
    for (const Category* category : list) {
        if (category->getIdCompanion() == index)
            return category;
        if (const Category* below = findByOldIndex(category->getChildList(), index))
            return below;
    }
    return nullptr;
}

} // namespace

class WalletUpgrader::UpgradeRecordLister : public DataRecordLister {
public:
    UpgradeRecordLister(WalletUpgrader& upgrader, uint32_t version, bool unlocked)
        : m_upgrader(upgrader), m_version(version), m_unlocked(unlocked)
    {}

    uint32_t listRecord(const uint16_t* record, int32_t, const uint16_t*) override
    {
        DDCardRec working;
        uint32_t code = working.DupRecord(record);
        if (code == RESULT_OK && m_unlocked)
            code = decrypt(working);
        if (code == RESULT_OK)
            code = m_upgrader.convertCard(working, m_version, m_unlocked);
        if (code == RESULT_OK)
            return RESULT_OK;
        CardNameList* skipped = m_upgrader.m_cardsUnableToUpgrade;
        if (!skipped || !isCardFailure(code))
            return code;
        skipped->append(recordText(working, DDCardRec::NAME));
        return RESULT_OK;
    }

private:
    uint32_t decrypt(DDCardRec& card)
    {
        Cryptor* cryptor = m_upgrader.m_source.getCryptor();
        if (!cryptor)
            return DBW_ENCRYPTION_NOT_INITIALIZED;
        if (m_version >= 9)
            return card.DecryptWith(*cryptor);
        // The protected part of older layouts begins with their own field numbers; the key was
        // proved by the password already.
        card.setReadable(true);
        return card.DecryptWith(*cryptor, kOldDelimiter);
    }

    WalletUpgrader& m_upgrader;
    uint32_t m_version;
    bool m_unlocked;
};

uint32_t WalletUpgrader::copyCards()
{
    UpgradeRecordLister lister(*this, m_source.getDatabaseVersion(), needsUnlockedSource());
    return m_source.forEachLoadedCard(lister);
}

uint32_t WalletUpgrader::convertCard(const DDCardRec& working, uint32_t version, bool unlocked)
{
    using namespace cardupgrade;
    DDCardRec card;
    if (uint32_t code = copyWithoutDuplicates(working, card))
        return code;
    if (version < 7) {
        if (version < 6)
            if (uint32_t code = renumberToVersion6(card))
                return code;
        if (uint32_t code = moveIconToVersion6(card))
            return code;
        if (version < 3)
            if (uint32_t code = upgradeFromVersion2(card))
                return code;
        if (isDroppedBeforeVersion7(card))
            return RESULT_OK;
        uint64_t parentId = 0;
        if (uint32_t code = parentForOldCard(card, parentId))
            return code;
        if (uint32_t code = finishVersion7(card, parentId))
            return code;
    }
    if (version < 9)
        if (uint32_t code = stepTo9(card))
            return code;
    if (version < 10)
        if (uint32_t code = stepTo10(card))
            return code;
    if (version < 11)
        if (uint32_t code = stepTo11(card))
            return code;
    if (version < 12)
        if (uint32_t code = stepTo12(card))
            return code;

    uint32_t type = 0;
    if (!card.GetCardType(type))
        return DDR_FIELD_NOT_FOUND;
    // Cards of format 6 and older lost their delimiter on the way: without one the protected
    // part could not be encrypted.
    if (!card.FindField(DDCardRec::DELIMITER)) {
        const uint16_t plain = 0;
        if (uint32_t code = card.InsertField(DDCardRec::DELIMITER, 1, &plain))
            return code;
    }
    for (int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT})
        if (uint32_t code = moveEmbeddedFile(card, slot, version, unlocked))
            return code;
    return m_target.addCard(card, true);
}

uint32_t WalletUpgrader::parentForOldCard(const DDCardRec& card, uint64_t& parentId)
{
    uint16_t index = 0;
    const CategoryList* sourceTree = m_source.getCategoryTree();
    if (card.GetShortField(0x0001, index) && sourceTree)
        if (const Category* category = findByOldIndex(*sourceTree, index)) {
            parentId = category->getId();
            return RESULT_OK;
        }
    const CategoryList* targetTree = m_target.getCategoryTree();
    if (!targetTree || targetTree->empty())
        return kNoCategoryForOldCard;
    parentId = targetTree->head()->value->getId();
    return RESULT_OK;
}

uint32_t WalletUpgrader::moveEmbeddedFile(DDCardRec& card, int slot, uint32_t version, bool unlocked)
{
    if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
        return RESULT_OK;
    const uint16_t sectionField = DDCardRec::sectionFieldOf(slot);
    const uint16_t nameField = DDCardRec::pathFieldOf(slot);
    if (!unlocked)
        return version < 12 ? card.DeleteField(sectionField) : RESULT_OK;

    ByteBuffer data;
    uint32_t code = RESULT_OK;
    if (version >= 10) {
        EmbeddedFileBuffer file;
        code = card.ReadEmbeddedFile(m_source, slot, file, true);
        if (code == RESULT_OK && file.length())
            data = ByteBuffer(file.payload(), file.length());
    } else {
        code = m_source.readFile(card.ShortFieldValue(sectionField), data);
        if (code == RESULT_OK && version < 9 && slot == DDCardRec::SLOT_PICTURE && isPackedBitmap(data))
            code = bmpFromPackedBitmap(data, data);
        if (code == RESULT_OK && version == 9) {
            Cryptor* cryptor = m_source.getCryptor();
            int64_t plain = 0;
            if (!cryptor || !cryptor->decrypt(data.data(), data.data(), data.size(), &plain) ||
                plain < int64_t(kVersion9RandomBytes) || plain > int64_t(data.size()))
                return DCR_CANT_DECRYPT;
            data = ByteBuffer(data.data() + kVersion9RandomBytes, uint32_t(plain) - kVersion9RandomBytes);
        }
    }
    if (code == DBS_TABLE_DOES_NOT_EXIST) {
        // The file is gone from the old wallet: the card keeps no reference to it.
        if (uint32_t deleted = card.DeleteField(sectionField))
            return deleted;
        return card.DeleteField(nameField);
    }
    if (code != RESULT_OK)
        return code;
    const std::wstring name = recordText(card, nameField);
    if (uint32_t deleted = card.DeleteField(sectionField))
        return deleted;
    return card.EmbedFileData(m_target, slot, data.data(), data.size(), name.c_str(), true);
}

} // namespace DBWallet
