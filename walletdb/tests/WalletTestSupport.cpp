/*
 * Shared steps for the wallet tests: opening a wallet, adding categories and cards, reading
 * secrets and pictures back, and changing the stored settings directly. Writing helpers wrap their
 * work in a transaction through one common function, so they must not be called inside another.
 * Results come back as codes, either returned or through a reference, and a failed read gives an
 * empty value beside its code.
 */
#include "WalletTestSupport.h"

#include "base/PlatformFactory.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DataRecordLister.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <fstream>
#include <iterator>

using namespace DBWallet;

namespace wallettest {

cpplib::TCRefPtr<cpplib::File> fileAt(const std::wstring& path, cpplib::PlatformFactory* platform)
{
    return (platform ? platform : GetPlatform())->getFileSystem()->makeFile(path.c_str());
}

Database openWallet(const std::wstring& path, uint32_t& code, uint32_t version, uint32_t minimumVersion,
                    cpplib::PlatformFactory* platform)
{
    bool created = false;
    // Settled once, so that the file object and the wallet come from the same platform even when
    // the caller gave none.
    platform = platform ? platform : GetPlatform();
    return createOrOpenWallet(platform, fileAt(path, platform), created, code, 0, minimumVersion, version, 0);
}

std::vector<uint8_t> fileBytes(const ScratchFile& file)
{
    std::ifstream in(file.path(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The work runs only if the transaction could begin. Its code goes to endTransaction, which
// decides by it whether the changes are kept, and a failing code comes back to the caller.
uint32_t change(WalletDatabase& db, const std::function<uint32_t()>& work)
{
    if (uint32_t code = db.beginTransaction(true))
        return code;
    return db.endTransaction(work());
}

// The id is chosen here and not by the wallet, so it can be returned; 0 means that the category
// was not added.
uint64_t addCategory(WalletDatabase& db, const wchar_t* name)
{
    const uint64_t id = newUniqueId();
    auto* category = new Category;
    category->setName(name);
    category->setId(id);
    return change(db, [&] { return db.appendCategory(category); }) == RESULT_OK ? id : 0;
}

uint32_t addCard(WalletDatabase& db, uint64_t categoryId, const wchar_t* name, const wchar_t* secret,
                 const std::vector<uint8_t>* picture)
{
    return change(db, [&]() -> uint32_t {
        DDCardRec card;
        if (uint32_t code = card.CreateCard(name, categoryId, 0, ~uint64_t(0)))
            return code;
        if (uint32_t code = card.SetCharField(DDCardRec::NOTES, secret))
            return code;
        // Embedded through the database before the card is added, both in one transaction, so a
        // failure at either step fails the whole.
        if (picture)
            if (uint32_t code = card.EmbedFileData(db, DDCardRec::SLOT_PICTURE, picture->data(),
                                                   uint32_t(picture->size()), L"picture.png", true))
                return code;
        return db.addCard(card, true);
    });
}

// The text is empty on failure too, so only the code tells a missing card from an empty note.
std::wstring cardSecret(WalletDatabase& db, uint64_t categoryId, const wchar_t* name, uint32_t& code)
{
    DDCardRec card;
    code = db.getCardByName(categoryId, name, card, true);
    return code ? std::wstring() : recordText(card, DDCardRec::NOTES);
}

std::vector<uint8_t> cardPicture(WalletDatabase& db, uint64_t categoryId, const wchar_t* name, uint32_t& code)
{
    DDCardRec card;
    // Takes the name before the category, the other way round from getCardByName.
    code = db.getCardViewByName(name, categoryId, card);
    if (code)
        return {};
    EmbeddedFileBuffer file;
    code = card.ReadEmbeddedFile(db, DDCardRec::SLOT_PICTURE, file, true);
    if (code)
        return {};
    return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
}

std::vector<uint16_t> cardTableWords(WalletDatabase& db)
{
    struct Collect : DataRecordLister {
        std::vector<uint16_t> words;
        uint32_t listRecord(const uint16_t* record, int32_t, const uint16_t*) override
        {
            // The first word of a record is its length in words, itself included: a record
            // starting with 3 adds three words.
            words.insert(words.end(), record, record + record[0]);
            return 0;
        }
    } collect;
    db.forEachLoadedCard(collect);
    return collect.words;
}

// Works on the block file beneath the wallet, so no password is needed. The settings are read,
// patched in memory and written back whole; if reading fails, the patch is not run.
uint32_t patchSettings(const std::wstring& path, const std::function<void(uint8_t* settings)>& patch)
{
    DBAccess file;
    bool created = false;
    if (uint32_t code = file.open(path.c_str(), created, 0, 0))
        return code;
    uint8_t settings[SettingsRecord::SIZE] = {};
    if (uint32_t code = file.getAppData(settings, sizeof settings))
        return code;
    patch(settings);
    if (uint32_t code = file.beginTransaction(true))
        return code;
    return file.endTransaction(file.setAppData(settings, sizeof settings));
}

} // namespace wallettest
