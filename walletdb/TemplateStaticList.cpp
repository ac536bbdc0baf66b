/*
 * Keeps the template wallet's cards as a name-sorted list in memory and serves them by index.
 * loadList counts the cards, collects name, icon and identifier through a lister and sorts the
 * result. Name, icon and identifier are then answered from memory, while card type and card copies
 * go back to the wallet with the stored identifier. An index may mean another card after the next
 * loadList.
 */
#include "walletdb/TemplateStaticList.h"

#include "base/PlatformFactory.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cwchar>

namespace DBWallet {

namespace {

constexpr size_t kNameCharacters = 255;
const wchar_t* const kUnnamed = L"Unknown Card Type";

} // namespace

std::wstring getTemplatesFilePath(cpplib::PlatformFactory* platform)
{
    platform = platform ? platform : GetPlatform();
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = platform ? platform->getFolderSystem() : nullptr;
    cpplib::TCRefPtr<cpplib::FileSystem> files = platform ? platform->getFileSystem() : nullptr;
    if (!folders || !files)
        return std::wstring();
    std::wstring path = folders->folderPath(cpplib::FolderKind::Templates, nullptr, true);
    if (path.empty())
        return std::wstring();
    files->appendPath(path, L"template.wlt");
    return path;
}

// Fills the entries in listing order; cards beyond the counted number are not taken.
class TemplateStaticList::CardListLister : public DDCardRecLister {
public:
    CardListLister(std::vector<Entry>& entries, size_t capacity) : m_entries(entries), m_capacity(capacity) {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        // A surplus card is passed over with a success code, so it does not count as a listing
        // error.
        if (m_entries.size() >= m_capacity)
            return RESULT_OK;
        Entry entry;
        entry.name = std::make_unique<ResourceString>(L"IDS_UNKNOWN_CARD_TYPE");
        wchar_t name[kNameCharacters + 1];
        // The assigned text fills the holder, so text() returns it and does not look up the
        // resource key.
        entry.name->assign(card.GetCharField(DDCardRec::NAME, name, kNameCharacters + 1) ? name : kUnnamed);
        entry.icon = DBTemplateWallet::templateCardIcon(card);
        entry.id = card.LongLongFieldValue(DDCardRec::CARD_ID);
        m_entries.push_back(std::move(entry));
        return RESULT_OK;
    }

private:
    std::vector<Entry>& m_entries;
    size_t m_capacity;
};

// The old entries go first, so a failed count or an empty wallet leaves an empty list.
uint32_t TemplateStaticList::loadList()
{
    m_entries.clear();
    uint64_t cards = 0;
    if (uint32_t code = m_wallet.getCardCount(cards))
        return code;
    if (cards == 0)
        return RESULT_OK;
    m_entries.reserve(size_t(cards));
    CardListLister lister(m_entries, size_t(cards));
    if (uint32_t code = m_wallet.forEachCard(lister, false)) {
        // A listing that fails midway must not leave a partial, unsorted list behind.
        m_entries.clear();
        return code;
    }
    // Cards with equal names keep their listing order. Each entry was assigned a name, so wcscmp
    // gets no null here.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return std::wcscmp(a.name->text(), b.name->text()) < 0; });
    return RESULT_OK;
}

const TemplateStaticList::Entry* TemplateStaticList::entry(uint32_t n) const
{
    if (m_entries.empty())
        return nullptr;
    // With 3 entries, index 7 answers entry 0.
    return &m_entries[n < m_entries.size() ? n : 0];
}

const wchar_t* TemplateStaticList::name(uint32_t n)
{
    const Entry* found = entry(n);
    return found ? found->name->text() : L"";
}

uint16_t TemplateStaticList::icon(uint32_t n)
{
    const Entry* found = entry(n);
    return found ? found->icon : 0;
}

uint64_t TemplateStaticList::id(uint32_t n)
{
    const Entry* found = entry(n);
    return found ? found->id : 0;
}

uint32_t TemplateStaticList::cardType(uint32_t n)
{
    const Entry* found = entry(n);
    DDCardRec card;
    uint32_t type = 0;
    if (!found || m_wallet.getCard(found->id, card) != RESULT_OK || !card.GetCardType(type))
        return 0;
    return type;
}

// Reads the wallet twice: the card found by identifier supplies the parent and stored name, and
// the lookup by those two delivers the decrypted card to copy. The caller's record is cleared only
// after both reads succeed; a failure in the steps after that can leave it incomplete.
uint32_t TemplateStaticList::copyTemplateCard(uint32_t n, DDCardRec& card)
{
    const Entry* found = entry(n);
    if (!found)
        return DBW_RECORD_NOT_FOUND;
    DDCardRec stored;
    if (uint32_t code = m_wallet.getCard(found->id, stored))
        return code;
    wchar_t storedName[kNameCharacters + 1];
    stored.GetCharField(DDCardRec::NAME, storedName, kNameCharacters + 1);
    DDCardRec decrypted;
    if (uint32_t code =
            m_wallet.getCardByName(stored.LongLongFieldValue(DDCardRec::PARENT_ID), storedName, decrypted, true))
        return code;
    card.ClearRecord();
    if (uint32_t code = card.DupRecord(decrypted.GetRecord()))
        return code;
    if (uint32_t code = card.SetCharField(DDCardRec::TEMPLATE_NAME, found->name->text()))
        return code;
    return card.SetCharField(DDCardRec::NAME, found->name->text());
}

} // namespace DBWallet
