/*
 * Opens the wallet of card templates, adds templates to it and copies one out by name. The wallet
 * must be open before the other methods are called, as they work on its contents. In addTemplate
 * and copyTemplateCard a result code passes from step to step: a step runs only while the code is
 * RESULT_OK, so the first error skips the rest and is returned. New templates go into one
 * category, which is made when first needed.
 */
#include "walletmodel/DBTemplateWallet.h"

#include "base/FolderSystem.h"
#include "base/NoCaseCompare.h"
#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "walletdb/Category.h"
#include "walletdb/DBAccess.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/ResultCodes.h"
#include "walletdb/UniqueId.h"

#include <optional>

namespace {

using DBWallet::DDCardRec;

constexpr uint32_t kTemplatesFolderKind = 1;
constexpr size_t kPathSize = 260;
constexpr size_t kNameSize = 256;
constexpr uint16_t kBorderFlag = 0x0008;
constexpr uint16_t kIconFlag = 0x0040;
constexpr uint16_t kRoundCornersFlag = 0x0004;
constexpr uint16_t kEffectOff = 0x0011;
constexpr uint32_t kCreditCardType = 0;

// The identifier of the first card whose name matches, compared without regard to case.
class TemplateFinder : public DBWallet::DDCardRecLister {
public:
    // Keeps the pointer, not a copy, so the name must outlive the finder.
    explicit TemplateFinder(const wchar_t* name) : m_name(name) {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        wchar_t name[kNameSize] = {};
        card.GetCharField(DDCardRec::NAME, name, kNameSize);
        if (wcsCompareNoCase(name, m_name) != 0) return DBWallet::RESULT_OK;
        cardId = card.LongLongFieldValue(DDCardRec::CARD_ID);
        // Ends the enumeration at the first match; copyTemplateCard turns this code back into
        // RESULT_OK.
        return DBWallet::DDR_ENUMERATION_STOPPED;
    }

    // Empty when no card matched, so that an identifier of 0 is not mistaken for none.
    std::optional<uint64_t> cardId;

private:
    const wchar_t* m_name;
};

} // namespace

uint32_t DBTemplateWallet::open(const wchar_t* path, bool* created)
{
    wchar_t defaultPath[kPathSize] = {};
    if (!path) {
        cpplib::PlatformFactory* platform = GetPlatform();
        cpplib::TCRefPtr<cpplib::FolderSystem> folders = platform ? platform->getFolderSystem() : nullptr;
        // The folder is made when missing; the file name is joined after, so it stays a file.
        if (!folders || !folders->getFolderPath(kTemplatesFolderKind, defaultPath, nullptr, true) ||
            !pathAppend(defaultPath, kTemplatesFileName))
            return DBWallet::DBA_FILE_OPEN;
        path = defaultPath;
    }
    bool isNew = false;
    uint32_t result = openFile(path, isNew, DBWallet::DBAccess::MODE_SHARE_READ, 0);
    // A new wallet is set to have no password and committed at once; an existing one is left as it
    // is.
    if (result == DBWallet::RESULT_OK && isNew) {
        result = setNoPassword();
        if (result == DBWallet::RESULT_OK) result = commit();
        if (result != DBWallet::RESULT_OK) rollback();
    }
    if (created) *created = isNew;
    return result;
}

uint32_t DBTemplateWallet::templatesCategory(DBWallet::Category*& category)
{
    uint32_t result = findCategory(kTemplatesCategoryName, category);
    if (result != DBWallet::DBW_CATEGORY_NOT_PRESENT) return result;
    DBWallet::Category added;
    added.setName(kTemplatesCategoryName);
    added.setId(DBWallet::newUniqueId());
    result = addCategory(added);
    // Committed here, so the category stays even if the card that called for it cannot be added.
    if (result == DBWallet::RESULT_OK) result = commit();
    if (result != DBWallet::RESULT_OK) {
        rollback();
        return result;
    }
    // Looked up again because added is a local object, while the caller needs a pointer that
    // outlives this call.
    return findCategory(kTemplatesCategoryName, category);
}

uint32_t DBTemplateWallet::addTemplate(const wchar_t* name, uint32_t cardType, bool border, bool roundCorners,
                                       bool gradient, bool showIcon, uint16_t flexView, uint32_t cardColor,
                                       uint32_t textColor)
{
    DBWallet::Category* category = nullptr;
    uint32_t result = templatesCategory(category);
    DDCardRec card;
    if (result == DBWallet::RESULT_OK) result = card.CreateCard(name, category->getId(), int32_t(cardType), ~uint64_t(0));
    if (result == DBWallet::RESULT_OK) result = card.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, kBorderFlag, border);
    if (result == DBWallet::RESULT_OK) result = card.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, kIconFlag, showIcon);
    if (result == DBWallet::RESULT_OK)
        result = card.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, kRoundCornersFlag, roundCorners);
    if (result == DBWallet::RESULT_OK && flexView) result = card.PutShortField(DDCardRec::FLEXIBLE_VIEW, flexView);
    // Only the absence of a gradient is stored; with one, the field is left out.
    if (result == DBWallet::RESULT_OK && !gradient) result = card.PutShortField(kEffectOff, 1);
    if (result == DBWallet::RESULT_OK) result = card.SetLongField(DDCardRec::BACKGROUND_COLOUR, cardColor);
    if (result == DBWallet::RESULT_OK) result = card.SetLongField(DDCardRec::TEXT_COLOUR, textColor);
    // The first template of this card type becomes the category's default; a default already set
    // is kept. The update shares the commit with the card, so a failure of either undoes both.
    if (result == DBWallet::RESULT_OK && cardType == kCreditCardType && category->getDefaultTemplateName().empty()) {
        DBWallet::Category changed;
        changed = *category;
        changed.setDefaultTemplateName(name);
        result = updateCategory(changed.getId(), changed);
    }
    if (result == DBWallet::RESULT_OK) result = addCard(card, true);
    if (result == DBWallet::RESULT_OK) result = commit();
    if (result != DBWallet::RESULT_OK) rollback();
    return result;
}

uint32_t DBTemplateWallet::copyTemplateCard(const wchar_t* name, DDCardRec& card, bool& found)
{
    found = false;
    TemplateFinder finder(name);
    uint32_t result = forEachCard(finder, false);
    if (result == DBWallet::DDR_ENUMERATION_STOPPED) result = DBWallet::RESULT_OK;
    // No match is not an error: the result is RESULT_OK and found stays false.
    if (result != DBWallet::RESULT_OK || !finder.cardId) return result;
    DDCardRec stored;
    result = getCard(*finder.cardId, stored);
    // Decrypted with this wallet before the copy is made, so the caller receives a plain record.
    if (result == DBWallet::RESULT_OK && stored.IsEncrypted()) result = stored.Decrypt(*this);
    if (result == DBWallet::RESULT_OK) result = card.DupRecord(stored.GetRecord());
    for (int slot : {DDCardRec::SLOT_ATTACHMENT, DDCardRec::SLOT_PICTURE}) {
        // A file embedded in the template is not carried over: the copy loses both its section and
        // its path field. Other file states keep theirs.
        if (result != DBWallet::RESULT_OK || card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED) continue;
        result = card.DeleteField(DDCardRec::sectionFieldOf(slot));
        if (result == DBWallet::RESULT_OK) result = card.DeleteField(DDCardRec::pathFieldOf(slot));
    }
    wchar_t templateName[kNameSize] = {};
    if (result == DBWallet::RESULT_OK) {
        // The name is taken as stored, not as asked for: a search for "bank" that finds "Bank"
        // records "Bank".
        card.GetCharField(DDCardRec::NAME, templateName, kNameSize);
        result = card.SetCharField(DDCardRec::TEMPLATE_NAME, templateName);
    }
    found = result == DBWallet::RESULT_OK;
    return result;
}
