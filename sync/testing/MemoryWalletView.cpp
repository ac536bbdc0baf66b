/*
 * Cards live in three places: m_stored is the wallet itself, m_cardIndex holds an entry for each
 * card the open wallet has, and m_cardBuffer holds working copies. open rebuilds the index from
 * the stored cards, getCard pulls cards into the buffer, and close(true) brings m_stored into line
 * with both. Settings, categories and keys skip this path: their setters write the public fields
 * at once, so close(false) drops the buffered cards but does not undo those.
 */
#include "sync/testing/MemoryWalletView.h"

#include "sync/contents/SettingsFields.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"

#include <algorithm>

namespace synctesting {

MemoryWalletView::MemoryWalletView(const wchar_t* path) : WalletView(Sync::TandrelSyncContext::instance())
{
    m_path = path ? path : L"";
}

void MemoryWalletView::putCard(const Sync::BufferedCard& card)
{
    m_stored[card.getCardId()] = std::make_unique<Sync::BufferedCard>(card, true, false);
    // An open wallet needs the index entry too, since close(true) erases stored cards whose id is
    // not in the index.
    if (opened)
        m_cardIndex[card.getCardId()] = card.makeCardInfo();
}

const Sync::BufferedCard* MemoryWalletView::storedCard(int64_t id) const
{
    const auto stored = m_stored.find(id);
    return stored == m_stored.end() ? nullptr : stored->second.get();
}

bool MemoryWalletView::acceptsCardType(int32_t cardType) { return !refusedCardTypes.count(cardType); }

void MemoryWalletView::open(uint32_t mode)
{
    WalletView::open(mode);
    calls.push_back("open " + std::to_string(mode));
    m_cardIndex.clear();
    for (const auto& [id, card] : m_stored)
        m_cardIndex[id] = card->makeCardInfo();
    opened = true;
    m_changed = false;
}

bool MemoryWalletView::close(bool commit)
{
    calls.push_back(commit ? "close commit" : "close");
    bool changed = false;
    // Without a prior open, a commit stores nothing, yet the buffer is still emptied below.
    if (commit && opened) {
        changed = m_changed;
        for (const auto& [id, card] : m_cardBuffer) {
            const Sync::BufferedCard* stored = storedCard(id);
            // An equal card is not stored again and does not count as a change, so commitCount
            // stays put when nothing else differs.
            if (!stored || !Sync::BufferedCard::cardsEqual(*stored, *card)) {
                m_stored[id] = std::make_unique<Sync::BufferedCard>(*card, true, false);
                changed = true;
            }
        }
        // Runs after the buffer is stored, so a buffered card whose id is not in the index is
        // erased again here.
        for (auto stored = m_stored.begin(); stored != m_stored.end();) {
            if (m_cardIndex.count(stored->first)) {
                ++stored;
                continue;
            }
            stored = m_stored.erase(stored);
            changed = true;
        }
        if (changed)
            ++commitCount;
    }
    m_cardBuffer.clear();
    opened = false;
    m_changed = false;
    discardBackup(changed);
    return changed;
}

void MemoryWalletView::addCard(const Sync::BufferedCard& card)
{
    calls.push_back("addCard " + std::to_string(card.getCardId()));
    WalletView::addCard(card);
}

void MemoryWalletView::removeCard(int64_t id)
{
    calls.push_back("removeCard " + std::to_string(id));
    WalletView::removeCard(id);
}

void MemoryWalletView::getCard(int64_t id, Sync::BufferedCard& card)
{
    auto buffered = m_cardBuffer.find(id);
    if (buffered == m_cardBuffer.end()) {
        const Sync::BufferedCard* stored = storedCard(id);
        // The exception takes the id as two 32-bit halves: 0x100000002 gives 1 and 2.
        if (!stored)
            throw Sync::SyncException(Sync::IDS_SYNCEXCEPTION_CANTGETCARDRECORD, unsigned(uint64_t(id) >> 32),
                                      unsigned(uint64_t(id) & 0xFFFFFFFF));
        buffered =
            m_cardBuffer.emplace(id, std::make_unique<Sync::BufferedCard>(*stored, keepsFiles, lastSyncCopy)).first;
    }
    card.assignFrom(*buffered->second);
}

// Reads the stored card past the buffer, so uncommitted edits do not show; an unknown id gives a
// default card instead of an exception.
void MemoryWalletView::getCardIfPresent(int64_t id, Sync::BufferedCard& card)
{
    const Sync::BufferedCard* stored = storedCard(id);
    if (stored)
        card.assignFrom(Sync::BufferedCard(*stored, keepsFiles, lastSyncCopy));
    else
        card.assignFrom(Sync::BufferedCard());
}

void MemoryWalletView::setSettings(const Sync::SettingsRecord& in)
{
    calls.push_back("setSettings");
    if (settings != in)
        m_changed = true;
    settings = in;
}

void MemoryWalletView::setCategories(const Sync::CategoryMap& in)
{
    calls.push_back("setCategories");
    // Compares addresses, not contents: an equal map in another object still marks the wallet
    // changed.
    if (&in == &categories)
        return;
    categories = in;
    m_changed = true;
}

void MemoryWalletView::replaceKeyRing(const Sync::KeyRing& ring)
{
    calls.push_back("replaceKeyRing");
    if (keyRing != ring)
        m_changed = true;
    keyRing = ring;
}

void MemoryWalletView::mergeKeyRing(const Sync::KeyRing& ring, const Sync::SettingsRecord&)
{
    calls.push_back("mergeKeyRing");
    // Words already present are appended again, and even an empty ring marks a change.
    for (uint16_t word : ring)
        keyRing.push_back(word);
    m_changed = true;
}

void MemoryWalletView::takeCreationStamp(const Sync::SettingsRecord& otherSettings)
{
    using namespace Sync::SettingsFields;
    calls.push_back("takeCreationStamp");
    std::copy_n(otherSettings.begin() + kCreationStamp, kCreationStampSize, settings.begin() + kCreationStamp);
    m_changed = true;
}

void MemoryWalletView::reencryptCards(const Sync::CardKey& key, uint64_t newKeyId)
{
    calls.push_back("reencryptCards");
    cardKey = key;
    // Set after the copy, which brings the id of the key passed in, so that cardKey.id and keyId
    // agree.
    cardKey.id = newKeyId;
    keyId = newKeyId;
    m_changed = true;
}

void MemoryWalletView::changePassword(const wchar_t* newPassword, const Sync::SettingsRecord&)
{
    calls.push_back("changePassword");
    storedPassword = newPassword ? newPassword : L"";
    m_changed = true;
}

int32_t MemoryWalletView::setTargetVersion(int32_t version)
{
    // Clamps to 12 or 13: 9 is kept as 12 and 20 as 13, while the return value is 13 either way.
    targetVersion = version < 12 ? 12 : version > 13 ? 13 : version;
    return 13;
}

} // namespace synctesting
