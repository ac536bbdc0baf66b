#include "SyncTestSupport.h"

#include "base/UserDefaults.h"
#include "base/testing/PrivateHome.h"
#include "sync/SyncClock.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace synctest {

using DBWallet::DDCardRec;

std::time_t fixedClock() { return kFixedTime; }

FixedSyncClock::FixedSyncClock() { Sync::setSyncClock(fixedClock); }

FixedSyncClock::~FixedSyncClock() { Sync::setSyncClock(nullptr); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Name -> (category name, notes) of every card, read with the password.
std::map<std::wstring, std::pair<std::wstring, std::wstring>> contentOf(const std::wstring& path,
                                                                        const wchar_t* password)
{
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> content;
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(password))
        return content;
    wallet.loadCategories();
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            cards.push_back(std::make_unique<DDCardRec>());
            EXPECT_EQ(cards.back()->DupRecord(card.GetRecord()), 0u);
            return 0;
        }
        bool wantsDecryptedCards() const override { return true; }
        std::vector<std::unique_ptr<DDCardRec>> cards;
    } lister;
    wallet.forEachCard(lister, true);
    for (auto& stored : lister.cards) {
        DDCardRec& card = *stored;
        wchar_t name[128] = {}, notes[128] = {};
        card.GetCharField(DDCardRec::NAME, name, 128);
        card.GetCharField(DDCardRec::NOTES, notes, 128);
        DBWallet::Category* category = nullptr;
        std::wstring categoryName;
        if (wallet.getCategory(card.LongLongFieldValue(DDCardRec::PARENT_ID), category) == 0 && category)
            categoryName = category->getName();
        content[name] = {categoryName, notes};
    }
    wallet.close();
    return content;
}

bool opensWith(const std::wstring& path, const wchar_t* password)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return false;
    const bool unlocked = wallet.providePassword(password) == 0;
    wallet.close();
    return unlocked;
}

void setPreference(const char* key, bool value) { cpplib::openUserDefaults()->setValue(QLatin1String(key), value); }

} // namespace synctest

// ctest runs every test as a process of its own, many at once: preferences set by one test and the
// debug log it writes are never seen by another.
static const PrivateHome g_privateHome;
