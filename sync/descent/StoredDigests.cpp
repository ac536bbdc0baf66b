/*
 * Reduces a card's stored record, its header and its files to 32-bit FNV-1a digests, and holds a
 * pair of such digests, local and remote, for each card id. A list is built from the digests of
 * both sides, adjusted card by card, then written with the mark of the copy it belongs to; reading
 * it back needs that same mark. Words and characters are hashed byte by byte, the low byte first,
 * so a digest does not depend on the machine's byte order. The fields hashed and their order must
 * stay as they are, or digests stored earlier stop matching.
 */
#include "sync/descent/StoredDigests.h"

#include "sync/descent/StoredWords.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/WalletDatabase.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kDigestsTag[4] = {'K', 'S', 'D', '1'};
// Tag, the copy's mark, how many cards: entries start at byte 16.
constexpr size_t kHeaderSize = 4 + 8 + 4;

void addToDigest(uint32_t& hash, uint8_t byte)
{
    // FNV-1a mixes the byte in before it multiplies; the product wraps at 32 bits, as the hash
    // expects.
    hash ^= byte;
    hash *= 16777619u;
}

} // namespace

uint32_t StoredDigests::of(const DBWallet::DDCardRec& record)
{
    // FNV-1a over the record's words from the encryption delimiter on (the whole record where it has
    // none): short, and enough to tell one save's random block from another's. The header before it
    // holds where the card's files lie in its own wallet, which a save carried to the other side
    // does not keep.
    uint32_t hash = 2166136261u;
    const uint16_t* words = record.GetRecord();
    const uint32_t delimiter = record.FindField(DBWallet::DDCardRec::DELIMITER);
    // The position found is one more than the index to start from, and 0 means there is no
    // delimiter: 5 starts at words[4], 0 at words[0].
    for (uint32_t i = delimiter ? delimiter - 1 : 0; i < record.GetLength(); ++i)
        for (const uint8_t byte : {static_cast<uint8_t>(words[i]), static_cast<uint8_t>(words[i] >> 8)})
            addToDigest(hash, byte);
    return hash;
}

uint32_t StoredDigests::headerOf(const DBWallet::DDCardRec& record)
{
    // The category's id, then the name's words as stored, up to its end or the record's.
    uint32_t hash = 2166136261u;
    const uint64_t category = record.LongLongFieldValue(DBWallet::DDCardRec::PARENT_ID);
    // The id takes a fixed eight bytes, so the name's bytes begin at the same place for every card
    // and no length is needed between them.
    for (int b = 0; b < 8; ++b)
        addToDigest(hash, static_cast<uint8_t>(category >> (8 * b)));
    // The record's end bounds the loop where a name has no closing zero word.
    const uint16_t* end = record.GetRecord() + record.GetLength();
    if (const uint16_t* name = record.GetFieldPtr(DBWallet::DDCardRec::NAME))
        for (; name < end && *name; ++name) {
            addToDigest(hash, static_cast<uint8_t>(*name));
            addToDigest(hash, static_cast<uint8_t>(*name >> 8));
        }
    return hash;
}

// Ties the head array to the record's own constant: a change of one without the other stops the
// build.
static_assert(sizeof(StoredDigests::StoredFile::head) == DBWallet::DDCardRec::EMBEDDED_HEAD);

uint32_t StoredDigests::filesOf(const StoredFile& picture, const StoredFile& attachment)
{
    // Each slot's state, its name's length and characters, then an embedded file's head.
    uint32_t hash = 2166136261u;
    // The order matters: the same file as picture and as attachment gives different input, since
    // an empty slot still adds its state byte.
    for (const StoredFile* file : {&picture, &attachment}) {
        addToDigest(hash, static_cast<uint8_t>(file->state));
        if (file->state == StoredFile::State::None)
            continue;
        // The length goes first, so a name's bytes cannot be taken for those that follow it. A
        // name of 3 characters adds 3, 0, 0, 0.
        for (int b = 0; b < 4; ++b)
            addToDigest(hash, static_cast<uint8_t>(file->name.size() >> (8 * b)));
        // Four bytes for each character, whether wchar_t has 16 or 32 bits on this platform.
        for (const wchar_t c : file->name)
            for (int b = 0; b < 4; ++b)
                addToDigest(hash, static_cast<uint8_t>(static_cast<uint32_t>(c) >> (8 * b)));
        if (file->state == StoredFile::State::Embedded)
            for (const uint8_t byte : file->head)
                addToDigest(hash, byte);
    }
    return hash;
}

std::optional<uint32_t> StoredDigests::filesOf(DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& record)
{
    StoredFile files[2];
    for (const int slot : {DBWallet::DDCardRec::SLOT_PICTURE, DBWallet::DDCardRec::SLOT_ATTACHMENT}) {
        StoredFile& file = files[slot == DBWallet::DDCardRec::SLOT_PICTURE ? 0 : 1];
        // As the sync reads a card's file: named by its path field, embedded where a section holds it.
        wchar_t name[1024];
        // A slot without a path stays None, and its section is not looked at.
        if (!record.GetCharField(DBWallet::DDCardRec::pathFieldOf(slot), name, 1024))
            continue;
        file.name = name;
        const uint16_t section = record.GetEmbeddedFileId(slot);
        if (section == 0) {
            file.state = StoredFile::State::Linked;
            continue;
        }
        file.state = StoredFile::State::Embedded;
        uint32_t length = 0;
        // The read is given the head from byte 4 on, since the first four bytes are for the
        // length. A failure gives no digest for the card at all, as one made from a partly filled
        // head would look like a changed file.
        if (wallet.readFileHeader(section, length, file.head.data() + 4) != 0)
            return std::nullopt;
        // The length goes in low byte first: 258 becomes 2, 1, 0, 0.
        for (int b = 0; b < 4; ++b)
            file.head[size_t(b)] = static_cast<uint8_t>(length >> (8 * b));
    }
    return filesOf(files[0], files[1]);
}

std::optional<StoredDigests> StoredDigests::fromBytes(const uint8_t* bytes, size_t size, uint64_t copyMark)
{
    // The size is tested before the tag and the mark are read, so fewer than 16 bytes are refused
    // unread.
    if (copyMark == 0 || size < kHeaderSize || std::memcmp(bytes, kDigestsTag, sizeof kDigestsTag) != 0 ||
        readStoredWord(bytes + 4) != copyMark)
        return std::nullopt;
    const size_t count = readStoredWord(bytes + 12, 4);
    // Three cards need 16 + 3 * 16 = 64 bytes. More bytes than that are accepted, since other
    // parts may follow the list.
    if (count > kMaxCards || size < kHeaderSize + count * 16)
        return std::nullopt;
    StoredDigests digests;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * 16;
        const auto id = static_cast<int64_t>(readStoredWord(entry));
        const Pair pair{static_cast<uint32_t>(readStoredWord(entry + 8, 4)),
                        static_cast<uint32_t>(readStoredWord(entry + 12, 4))};
        // A repeated id refuses the whole list, as nothing tells which of its pairs holds.
        if (!digests.m_cards.emplace(id, pair).second)
            return std::nullopt;
    }
    return digests;
}

std::vector<uint8_t> StoredDigests::toBytes(uint64_t copyMark) const
{
    std::vector<uint8_t> bytes(kDigestsTag, kDigestsTag + sizeof kDigestsTag);
    appendStoredWord(bytes, copyMark);
    appendStoredWord(bytes, m_cards.size(), 4);
    // The map yields ids in ascending order, so equal lists give equal bytes.
    for (const auto& [id, pair] : m_cards) {
        appendStoredWord(bytes, static_cast<uint64_t>(id));
        appendStoredWord(bytes, pair.local, 4);
        appendStoredWord(bytes, pair.remote, 4);
    }
    return bytes;
}

std::optional<StoredDigests> StoredDigests::ofSides(const std::map<int64_t, uint32_t>& local,
                                                    const std::map<int64_t, uint32_t>& remote)
{
    StoredDigests digests;
    for (const auto& [id, digest] : local)
        if (const auto other = remote.find(id); other != remote.end()) {
            // Tested before adding: exactly the limit is kept, and one shared card more gives no
            // list rather than a partial one.
            if (digests.m_cards.size() == listedCardLimit())
                return std::nullopt;
            digests.m_cards.emplace(id, Pair{digest, other->second});
        }
    return digests;
}

const StoredDigests::Pair* StoredDigests::find(int64_t id) const
{
    const auto found = m_cards.find(id);
    return found == m_cards.end() ? nullptr : &found->second;
}

void StoredDigests::keepRecorded(const StoredDigests& recorded, int64_t id, bool localSide)
{
    const auto here = m_cards.find(id);
    const Pair* before = recorded.find(id);
    // Changes a card both lists hold and adds none; the other side's digest stays as it is.
    if (here == m_cards.end() || !before)
        return;
    (localSide ? here->second.local : here->second.remote) = localSide ? before->local : before->remote;
}

void StoredDigests::takeFrom(const std::optional<StoredDigests>& other, int64_t id)
{
    // A missing list counts as one without the card, so the card's pair is erased here too.
    const Pair* theirs = other ? other->find(id) : nullptr;
    if (theirs)
        m_cards[id] = *theirs;
    else
        m_cards.erase(id);
}

void StoredDigests::setAlike(int64_t id, uint32_t digest) { m_cards[id] = {digest, digest}; }

bool StoredDigests::operator==(const StoredDigests& other) const
{
    // The sizes must be compared first, because std::equal reads as many entries of the second map
    // as the first one has. Pair has no comparison of its own, so its fields are compared one by
    // one.
    return m_cards.size() == other.m_cards.size() &&
           std::equal(m_cards.begin(), m_cards.end(), other.m_cards.begin(), [](const auto& a, const auto& b) {
               return a.first == b.first && a.second.local == b.second.local && a.second.remote == b.second.remote;
           });
}

} // namespace Sync
