#include "SyncTestSupport.h"

#include "base/UserDefaults.h"
#include "sync/SyncClock.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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
            cards.back()->DupRecord(card.GetRecord());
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

namespace {

// ctest runs every test as a process of its own, many at once: each process gets its own settings
// and data folders, so that preferences set by one test and the debug log it writes are never
// seen by another.
class PrivateFolders {
public:
    PrivateFolders()
    {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/sync_tests.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const std::string folder = m_root + "/" + name;
            mkdir(folder.c_str(), 0700);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~PrivateFolders()
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
};

const PrivateFolders g_privateFolders;

} // namespace
