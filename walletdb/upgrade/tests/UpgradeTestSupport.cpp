/*
 * Makes older wallets for the upgrade tests and reads cards back in a form that can be compared.
 * An older file starts as a scratch wallet in the current format, which a callback fills, often
 * through addCard, and which is then written out in the wanted version. After an upgrade, readCard
 * fetches a card, and embeddedFile and comparableFields turn it into plain vectors. The functions
 * share no state; the caller's wallet must be open and, for protected cards, unlocked.
 */
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/tests/WalletTestSupport.h"

#include "base/PlatformFactory.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

using namespace DBWallet;

namespace upgradetest {

uint32_t openWalletFile(Wallet& wallet, const std::wstring& path)
{
    bool created = false;
    return wallet.openFile(path.c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
}

void writeOlderCopy(const std::wstring& scratchPath, const std::wstring& path, uint32_t version,
                    const wchar_t* password, const std::function<void(Wallet&)>& fill)
{
    {
        // The inner block ends the scratch wallet's life before its file is deleted. The scratch
        // file always gets a password, even when the copy is to have none.
        Wallet scratch(13);
        ASSERT_EQ(openWalletFile(scratch, scratchPath), RESULT_OK);
        ASSERT_EQ(scratch.setPassword(password ? password : L"scratch"), RESULT_OK);
        fill(scratch);
        ASSERT_EQ(scratch.writeCopy(GetPlatform()->getFileSystem()->makeFile(path.c_str()), password, version),
                  RESULT_OK);
    }
    GetPlatform()->getFileSystem()->deleteFile(scratchPath.c_str());
}

uint32_t addCard(Wallet& wallet, uint64_t category, const wchar_t* name, int32_t cardType,
                 const std::function<uint32_t(DDCardRec&)>& edit)
{
    return wallettest::change(wallet, [&]() -> uint32_t {
        DDCardRec card;
        // An error here or from the edit is returned before the card reaches the wallet.
        if (uint32_t code = card.CreateCard(name, category, cardType, ~uint64_t(0)))
            return code;
        if (edit)
            if (uint32_t code = edit(card))
                return code;
        return wallet.addCard(card, true);
    });
}

void readCard(Wallet& wallet, uint64_t category, const wchar_t* name, DDCardRec& card)
{
    ASSERT_EQ(wallet.getCardByName(category, name, card, true), RESULT_OK)
        << "card " << std::string(name, name + wcslen(name));
}

std::vector<uint8_t> embeddedFile(Wallet& wallet, const DDCardRec& card, int slot)
{
    EmbeddedFileBuffer file;
    if (card.ReadEmbeddedFile(wallet, slot, file, true) != RESULT_OK || !file.payload())
        return {};
    return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
}

std::vector<uint16_t> comparableFields(const DDRecord& record)
{
    std::vector<uint16_t> fields;
    const uint16_t* words = record.GetRecord();
    // Position 0 is the leading word, not a field. The walk ends at an id of 0 or at the record's
    // length. The end marker is written as length 1 because its real length varies with the
    // padding.
    for (uint32_t position = 1; position < record.GetLength();) {
        const uint16_t id = words[position];
        if (id == 0)
            break;
        const uint32_t next = record.nextRecordField(position);
        if (id == DDCardRec::END_MARKER)
            fields.insert(fields.end(), {id, 1});
        else if (id != DDCardRec::CARD_ID && id != DDCardRec::RANDOM_BLOCK && id != DDCardRec::PROTECTED_HASH)
            fields.insert(fields.end(), words + position, words + next);
        position = next;
    }
    return fields;
}

} // namespace upgradetest
