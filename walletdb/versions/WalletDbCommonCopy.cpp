// Copying a whole wallet into another database, and writing a copy of the wallet in another
// format version.
#include "base/SecureWipe.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <cwchar>

namespace DBWallet {

namespace {

// Copies each card of one wallet, decrypted, with its embedded files into another wallet.
class WalletDbCommon_CopyCardsToWallet_RecordLister : public DDCardRecLister {
public:
    // Keeps only references, so both wallets must outlive the lister. CopyCardsToWallet meets this
    // by making it on the stack for a single forEachCard call.
    WalletDbCommon_CopyCardsToWallet_RecordLister(WalletDatabase& source, WalletDatabase& target)
        : m_source(source), m_target(target)
    {}

    bool wantsDecryptedCards() const override { return true; }

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        // All changes go into a private duplicate, because the record handed in belongs to the
        // caller and the steps below remove and rewrite fields.
        DDCardRec copy;
        if (uint32_t result = copy.DupRecord(card.GetRecord()))
            return result;
        if (uint32_t result = copy.Decrypt(m_source))
            return result;
        // Files are moved over before the card is added, so the record that addCard stores already
        // carries the target's section numbers.
        for (int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT})
            if (uint32_t result = copyEmbeddedFile(copy, slot))
                return result;
        return m_target.addCard(copy, true);
    }

private:
    uint32_t copyEmbeddedFile(DDCardRec& card, int slot)
    {
        // A slot in another state, such as an empty one, needs no work and keeps its fields as
        // they were duplicated.
        if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
            return RESULT_OK;
        EmbeddedFileBuffer file;
        const uint32_t result = card.ReadEmbeddedFile(m_source, slot, file, true);
        if (result == DBS_TABLE_DOES_NOT_EXIST) {
            // The file is gone from this wallet: the copy refers to nothing.
            if (const uint32_t code = card.DeleteField(DDCardRec::sectionFieldOf(slot)))
                return code;
            return card.DeleteField(DDCardRec::pathFieldOf(slot));
        }
        if (result != RESULT_OK)
            return result;
        // The name is taken out now because the record is changed before the name is used again.
        const std::wstring name = recordText(card, DDCardRec::pathFieldOf(slot));
        // The section number is this wallet's; the target must not take it for one of its own.
        if (uint32_t removed = card.DeleteField(DDCardRec::sectionFieldOf(slot)))
            return removed;
        return card.EmbedFileData(m_target, slot, file.payload(), file.length(), name.c_str(), true);
    }

    WalletDatabase& m_source;
    WalletDatabase& m_target;
};

// A setting the target's format does not keep is no reason to stop the copy.
bool copyFailed(uint32_t result) { return result != RESULT_OK && result != DBW_FUNCTION_NOT_SUPPORTED; }

} // namespace

// Builds the copy inside one write transaction and returns the first error met. A null target, or
// a wallet with no block file, gives DBA_FILE_OPEN before anything is created.
uint32_t WalletDbCommon::writeCopy(const cpplib::TCRefPtr<cpplib::File>& target, const wchar_t* password,
                                   uint32_t version)
{
    if (!target || !m_file)
        return DBA_FILE_OPEN;
    bool created = false;
    uint32_t result = RESULT_OK;
    std::unique_ptr<WalletDbCommon> copy =
        createOrOpenWallet(m_file->platform(), target, created, result, DBAccess::MODE_NEW_FILE, 0, version, 0);
    if (!copy)
        return result;

    result = copy->beginTransaction(true);
    if (result == RESULT_OK) {
        // The password is set before the data is copied, so that the cards added afterwards are
        // encrypted under the key the copy will keep. A null password and the default password
        // both produce a wallet without a password.
        if (!password || std::wcscmp(password, defaultWalletPassword()) == 0)
            result = copy->setNoPassword();
        else
            result = copy->setPassword(password);
        if (result == RESULT_OK)
            result = copyToDatabase(*copy);
        // The end of the transaction receives the result so far: success commits everything at
        // once, an error rolls everything back. The password change above ran nested in this
        // transaction and is decided here too.
        result = copy->endTransaction(result);
    }
    if (result != RESULT_OK)
        copy->setSkipCloseMaintenance(1);
    // The copy is closed and destroyed before the removal below, so the file is no longer in use
    // by it. A close error counts only if nothing failed earlier, which keeps the first cause.
    const uint32_t closed = copy->close();
    copy.reset();
    if (result == RESULT_OK)
        result = closed;
    // The target did not exist before: a copy that failed is not left behind half made.
    if (result != RESULT_OK && created)
        target->remove();
    return result;
}

// Stops at the first part that fails and opens no transaction itself; writeCopy supplies one.
// Categories go before cards, so the tree is already in place when the cards arrive.
uint32_t WalletDbCommon::copyToDatabase(WalletDatabase& target)
{
    target.setCommitCount(getCommitCount());
    if (uint32_t result = copySettingsTo(target))
        return result;
    if (uint32_t result = copyCategoriesTo(target))
        return result;
    return CopyCardsToWallet(target);
}

// Each step runs if the one before did not really fail. For example, when setRetryCount answers
// DBW_FUNCTION_NOT_SUPPORTED, the lock-out duration is still copied, and that code, if it comes
// last, is returned as RESULT_OK.
uint32_t WalletDbCommon::copySettingsTo(WalletDatabase& target)
{
    uint32_t result = target.setInactivityTimeout(getInactivityTimeout());
    if (!copyFailed(result))
        result = target.setLockAfterFailures(getLockAfterFailures());
    if (!copyFailed(result))
        result = target.setRetryCount(getRetryCount());
    if (!copyFailed(result))
        result = target.setLockoutDuration(getLockoutDuration());
    if (!copyFailed(result))
        result = target.setCloseOnTimeout(getCloseOnTimeout());
    if (!copyFailed(result)) {
        uint32_t seconds = 0;
        result = getPasswordSetTime(seconds);
        if (!copyFailed(result))
            result = target.setPasswordSetTime(seconds);
    }
    if (!copyFailed(result)) {
        wchar_t hint[SettingsRecord::PASSWORD_HINT_UNITS] = {};
        result = getPasswordHint(hint, SettingsRecord::PASSWORD_HINT_UNITS);
        if (!copyFailed(result))
            result = target.setPasswordHint(hint);
        // The hint is wiped from the stack whether or not the read or the write succeeded.
        cpplib::secureWipe(hint, sizeof hint);
    }
    if (!copyFailed(result))
        result = target.setShowNoPasswordReminder(getShowNoPasswordReminder());
    if (!copyFailed(result)) {
        // Starts at 0 because getCardDisplayOptions returns no result and leaves the value alone
        // when there is no settings table.
        uint16_t options = 0;
        getCardDisplayOptions(&options);
        result = target.setCardDisplayOptions(&options);
    }
    return copyFailed(result) ? result : RESULT_OK;
}

uint32_t WalletDbCommon::copyCategoriesTo(WalletDatabase& target)
{
    // The source tree must be loaded before getCategoryTree is asked for it. Categories are added
    // one by one and saved once at the end, also when there is no tree to walk.
    if (uint32_t result = loadCategories())
        return result;
    if (CategoryList* categories = getCategoryTree())
        for (Category* category : *categories)
            if (uint32_t result = target.addCategory(*category))
                return result;
    return target.saveCategories();
}

uint32_t WalletDbCommon::CopyCardsToWallet(WalletDatabase& target)
{
    WalletDbCommon_CopyCardsToWallet_RecordLister lister(*this, target);
    return forEachCard(lister, true);
}

} // namespace DBWallet
