/*
 * Turns a card's picture or attachment into a 16-bit id and an id back into the name and file
 * behind it. getFileId reads the name from the card, gets the embedded file through
 * findOrLoadEmbeddedFile, and looks the pair up or adds it as a new entry. Files are recognised by
 * the identity at the start of their record, so the same content in several cards or in both
 * wallets is held once. Entries are added but not removed, so an id stays good as long as the
 * manager lives.
 */
#include "sync/contents/AttachedFileManager.h"

#include "base/ByteBuffer.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "walletdb/WalletDatabase.h"

#include <cstring>

namespace Sync {

namespace {

// Result codes of the card's embedded-file calls.
constexpr uint32_t kNoEmbeddedFile = 1005; // the slot has none
// Besides coming from card calls, this code is passed to fail by getFileId when the ids run out.
constexpr uint32_t kNoMoreRoom = 31;

std::wstring textField(const DBWallet::DDCardRec& card, uint16_t id)
{
    // A text that GetCharField does not deliver into these 1024 characters comes back as empty.
    wchar_t buffer[1024];
    return card.GetCharField(id, buffer, 1024) ? buffer : L"";
}

int slotOf(bool isPicture)
{
    return isPicture ? DBWallet::DDCardRec::SLOT_PICTURE : DBWallet::DDCardRec::SLOT_ATTACHMENT;
}

} // namespace

void AttachedFileManager::fail(uint32_t code, DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card) const
{
    const std::wstring name =
        cardReference(card.GetFieldPtr(DBWallet::DDCardRec::NAME) ? textField(card, DBWallet::DDCardRec::NAME) : L"");
    const wchar_t* path = wallet.getFilePath();
    throw SyncException(IDS_SYNCEXCEPTION_EMBEDDEDFILEMANAGERERROR, static_cast<int>(code), name.c_str(),
                        path ? path : L"");
}

uint16_t AttachedFileManager::getFileId(DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card,
                                        bool isPicture)
{
    const uint16_t field = isPicture ? DBWallet::DDCardRec::PICTURE_PATH : DBWallet::DDCardRec::ATTACHMENT_PATH;
    // The path field decides whether the card has a file here; without it, the slot's embedded
    // record is not looked at.
    if (!card.GetFieldPtr(field))
        return 0;
    const std::wstring name = textField(card, field);
    const LoadedFile* embedded = findOrLoadEmbeddedFile(wallet, card, isPicture);
    // Both parts count: one file under two names gets two ids, while linked files share the null
    // pointer and are told apart by name.
    const auto known = m_entryIndex.find({embedded, name});
    if (known != m_entryIndex.end())
        return static_cast<uint16_t>(0x8000 | (known->second + 1));
    // Ids must fit 15 bits: a further entry ends the pair's merge instead of wrapping.
    if (m_entries.size() >= kMaxEntries)
        fail(kNoMoreRoom, wallet, card);
    // The index is taken before the push and the id after it: the first entry has index 0 and id
    // 0x8001, the last possible one index 0x7FFE and id 0xFFFF.
    m_entryIndex.emplace(std::make_pair(embedded, name), m_entries.size());
    m_entries.push_back({name, embedded});
    return static_cast<uint16_t>(0x8000 | m_entries.size());
}

const AttachedFileManager::LoadedFile* AttachedFileManager::findOrLoadEmbeddedFile(DBWallet::WalletDatabase& wallet,
                                                                                   const DBWallet::DDCardRec& card,
                                                                                   bool isPicture)
{
    const int slot = slotOf(isPicture);
    ByteBuffer record;
    const uint32_t code = card.GetEmbeddedFileRecord(wallet, slot, record);
    if (code == kNoEmbeddedFile)
        return nullptr;
    // A call that succeeds but gives less than a whole identity is reported as code 3.
    if (code != 0 || record.size() < kIdentitySize)
        fail(code ? code : 3, wallet, card);
    for (LoadedFile& loaded : m_loadedFiles)
        if (std::memcmp(loaded.identity, record.data(), kIdentitySize) == 0) {
            // A last-sync copy keeps a file's head only: the first wallet that holds its bytes gives
            // them, else a card carried to a wallet that lacks the file would get the head alone.
            if (loaded.file.record().size() <= kIdentitySize && record.size() > kIdentitySize)
                readFile(loaded, wallet, card, slot);
            return &loaded;
        }

    // Entries and callers keep pointers to loaded files. A deque leaves its other elements in
    // place when one is added or removed at the end, so those pointers stay valid.
    LoadedFile& loaded = m_loadedFiles.emplace_back();
    std::memcpy(loaded.identity, record.data(), kIdentitySize);
    try {
        readFile(loaded, wallet, card, slot);
    } catch (...) {
        // Without this, a later card with the same identity would find the failed file and take it
        // as loaded.
        m_loadedFiles.pop_back();
        throw;
    }
    return &loaded;
}

void AttachedFileManager::readFile(LoadedFile& loaded, DBWallet::WalletDatabase& wallet,
                                   const DBWallet::DDCardRec& card, int slot) const
{
    // Set before the read and passed to it, so that the flag tells which form loaded.file is in.
    // BufferedCard chooses by it how to store the file again.
    loaded.decrypted = wallet.isUnlocked();
    if (const uint32_t code = card.ReadEmbeddedFile(wallet, slot, loaded.file, loaded.decrypted))
        fail(code, wallet, card);
}

const AttachedFileManager::Entry& AttachedFileManager::getEntry(uint16_t id) const
{
    const unsigned last = static_cast<unsigned>(m_entries.size()) - 1;
    if (!(id & 0x8000))
        throw SyncException(IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID_LEFTMOSTBIT, id, last);
    // Id 0x8000 gives 0 - 1, which wraps to the largest unsigned value and so fails the range
    // check below.
    const unsigned index = static_cast<unsigned>(id & 0x7FFF) - 1;
    if (index >= m_entries.size())
        throw SyncException(IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID, id, index, last);
    return m_entries[index];
}

} // namespace Sync
