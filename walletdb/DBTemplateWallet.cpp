/*
 * Opens the wallet file that holds the card templates and adds template cards to it. openTemplates
 * lets the error code of the first open choose the path: upgrade an old file, report a passing
 * failure, or move an unusable file away and open again. A newly created file is committed without
 * a password before it is handed out. addTemplate gathers its changes first and then commits or
 * rolls them back together.
 */
#include "walletdb/DBTemplateWallet.h"

#include "base/PlatformFactory.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/TemplateStaticList.h"
#include "walletdb/TemplatesCategory.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/TemplateUpgrader.h"

#include <ctime>
#include <cwchar>
#include <utility>

namespace DBWallet {

namespace {

// Others may read the file meanwhile.
constexpr uint32_t kOpenMode = DBAccess::MODE_SHARE_READ;
// Display flags of a template card, and the short field that switches its gradient off.
constexpr uint16_t kShowBorder = 0x0008;
constexpr uint16_t kRoundCorners = 0x0004;
constexpr uint16_t kShowIcon = 0x0040;
constexpr uint16_t kNoGradient = 0x0011;
// Names tried when setting a file aside, should the first one be taken.
constexpr int kAsideAttempts = 100;

// Failures of the moment: the file is busy, or reading or writing it failed. Any other failure
// to open says that the file's content cannot be used.
bool isTransient(uint32_t code)
{
    // Codes with the top bit set count as passing failures. setAside builds codes of this form by
    // negating a system error number.
    if (code & 0x80000000u)
        return true;
    switch (code) {
    case DBA_FILE_OPEN:
    case DBA_FILE_READ:
    case DBA_FILE_WRITE:
    case DBA_NOT_ENOUGH_MEMORY:
    case DBA_FILE_SEEK:
    case DBA_FLUSH_FILE:
    case DBA_FILE_INUSE:
    case DBA_UNABLE_TO_LOCK:
    case DBA_MUTEX_CREATE:
    case DBA_SHARED_PAGE_CREATE:
    case DBA_NO_MORE_SPACE:
    case DBA_ERR_READ_ONLY:
    case DBA_ERR_FILE_DOES_NOT_EXIST:
    case DBA_ERR_NOT_WRITE_ENABLED:
    case DBW_NOT_ENOUGH_MEMORY:
    case DBS_NOT_ENOUGH_MEMORY: return true;
    default: return false;
    }
}

} // namespace

DBTemplateWallet::DBTemplateWallet(cpplib::PlatformFactory* platform) : Wallet(0, platform) {}

uint16_t DBTemplateWallet::templateCardIcon(const DDCardRec& card)
{
    const uint16_t own = card.ShortFieldValue(DDCardRec::ICON);
    // 0 and 65535 do not count as an icon of its own; both fall through to the icon of the card
    // type.
    if (own >= 1 && own <= 65534)
        return own;
    uint32_t type = 0;
    // The result can be ignored: GetCardType sets the type to 0 when the card has none, and the
    // default icon of type 0 is used.
    card.GetCardType(type);
    return uint16_t(getDefaultIconForCardType(type));
}

uint32_t DBTemplateWallet::openTemplates(const wchar_t* path, bool& created)
{
    created = false;
    // Only a null path selects the default file; an empty string passed in is refused below.
    const std::wstring file = path ? std::wstring(path) : getTemplatesFilePath(platform());
    if (file.empty())
        return DBA_FILE_OPEN;
    uint32_t code = openFile(file.c_str(), created, kOpenMode, 0);
    if (code == DBW_DATABASE_VERSION_OLD)
        code = upgradeOldFile(file);
    // The code may come from the first open or from the upgrade, so an old file whose upgrade
    // fails for a lasting reason is set aside too.
    if (code != RESULT_OK && !isTransient(code)) {
        // What cannot be read is kept under another name; the templates start anew.
        code = setAside(file);
    }
    if (code != RESULT_OK)
        return code;
    // After an upgrade or a set-aside the code is RESULT_OK but no database is open yet. This
    // second open also sets created anew, so a file made in place of one set aside gets the
    // new-file setup below.
    if (!isDatabaseOpen())
        code = openFile(file.c_str(), created, kOpenMode, 0);
    if (code == RESULT_OK && created) {
        code = setNoPassword();
        if (code == RESULT_OK)
            code = commit();
        if (code != RESULT_OK)
            rollback();
    }
    return code;
}

uint32_t DBTemplateWallet::upgradeOldFile(const std::wstring& path)
{
    TemplateUpgrader upgrader(platform());
    uint32_t code = upgrader.open(path.c_str(), nullptr);
    if (code == RESULT_OK)
        code = upgrader.upgrade(nullptr);
    return code;
}

std::wstring DBTemplateWallet::asideName(const std::wstring& path, int64_t unixSeconds)
{
    const time_t seconds = time_t(unixSeconds);
    struct tm local {};
    localtime_r(&seconds, &local);
    wchar_t stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. 5 March 2024, 14:07:09
    // local time gives the stamp "20240305-140709".
    std::swprintf(stamp, 32, L"%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return path + L".unreadable-" + stamp;
}

uint32_t DBTemplateWallet::setAside(const std::wstring& path)
{
    // The wallet lets go of the file before it is moved; openTemplates relies on the closed state
    // to open the path again.
    close();
    cpplib::TCRefPtr<cpplib::FileSystem> files = platform()->getFileSystem();
    if (!files)
        return DBA_FILE_OPEN;
    const std::wstring aside = asideName(path, int64_t(std::time(nullptr)));
    std::wstring name = aside;
    // A file set aside before is never overwritten.
    for (int attempt = 1; files->fileExists(name.c_str()); ++attempt) {
        // The plain name is tried first, then the suffixes -1 to -99, which makes 100 names before
        // giving up.
        if (attempt == kAsideAttempts)
            return DBW_FILE_EXISTS;
        name = aside + L"-" + std::to_wstring(attempt);
    }
    if (!files->moveFile(path.c_str(), name.c_str())) {
        const int error = files->getLastError();
        // A positive system error is returned negated, so 13 becomes 0xFFFFFFF3 and cannot be
        // confused with the small positive codes; without an error number a general copy failure
        // is returned.
        return error ? 0u - uint32_t(error) : DBW_ERR_COPYFAILED;
    }
    return RESULT_OK;
}

uint32_t DBTemplateWallet::addTemplate(const wchar_t* name, uint32_t cardType, bool border, bool roundCorners,
                                       bool gradient, bool showIcon, uint16_t flexView, uint32_t cardColour,
                                       uint32_t textColour)
{
    Category* category = nullptr;
    if (uint32_t code = getOrCreateTemplatesCategory(*this, category))
        return code;
    const auto work = [&]() -> uint32_t {
        DDCardRec card;
        // The all-ones card id asks CreateCard to make a new unique id.
        if (uint32_t code = card.CreateCard(name, category->getId(), int32_t(cardType), ~uint64_t(0)))
            return code;
        const std::pair<uint16_t, bool> displayFlags[] = {
            {kShowBorder, border}, {kShowIcon, showIcon}, {kRoundCorners, roundCorners}};
        for (const auto& [flag, on] : displayFlags)
            if (uint32_t code = card.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, flag, on))
                return code;
        // A layout of 0 is expressed by leaving the field out.
        if (flexView)
            if (uint32_t code = card.SetShortField(DDCardRec::FLEXIBLE_VIEW, flexView))
                return code;
        // Only a missing gradient is recorded; a card with one simply lacks this field.
        if (!gradient)
            if (uint32_t code = card.SetShortField(kNoGradient, 1))
                return code;
        if (uint32_t code = card.SetLongField(DDCardRec::BACKGROUND_COLOUR, cardColour))
            return code;
        if (uint32_t code = card.SetLongField(DDCardRec::TEXT_COLOUR, textColour))
            return code;
        // The first template of type 0 gives the category its default template name; a name
        // already there is kept. The change is made on a copy without children and handed to
        // updateCategory, so the category in the tree is not edited directly.
        if (cardType == 0 && category->getDefaultTemplateName().empty()) {
            Category named;
            named.assignValues(*category);
            named.setDefaultTemplateName(name);
            if (uint32_t code = updateCategory(named.getId(), named))
                return code;
        }
        return addCard(card, true);
    };
    // Every early return inside work ends up here, so a failure at any step, the commit included,
    // rolls back the category change together with the card.
    uint32_t code = work();
    if (code == RESULT_OK)
        code = commit();
    if (code != RESULT_OK)
        rollback();
    return code;
}

} // namespace DBWallet
