/*
 * Walks a wallet's cards through the engine's lister interface and passes on the ones fit for
 * sync. The first unfit card ends the walk: the lister remembers its id and name, and the caller
 * turns them into an exception once the engine has returned. Cards listed before it have already
 * reached the callback by then.
 */
#include "sync/views/SyncableCards.h"

#include "base/UnicodeConversions.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/views/WalletFileErrors.h"
#include "sync/views/WalletSoundness.h"
#include "sync/views/WalletView.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <string>

namespace Sync {

namespace {

using DBWallet::DDCardRec;

// Any code but 0 stops the engine's listing.
constexpr uint32_t kStopListing = 1004;

class SyncableCardLister : public DBWallet::DDCardRecLister {
public:
    explicit SyncableCardLister(const std::function<void(int64_t, const DDCardRec&)>& take) : m_take(take) {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        const int64_t id = static_cast<int64_t>(card.LongLongFieldValue(DDCardRec::CARD_ID));
        const uint16_t* flags = card.GetFieldPtr(DDCardRec::DELIMITER);
        // A null flags pointer is accepted; with flags present, the opaque bit must be set. Id 0
        // is refused whatever the flags say.
        if (id != 0 && (!flags || (flags[0] & DBWallet::DDRecord::DELIMITER_OPAQUE))) {
            m_take(id, card);
            return 0;
        }
        refused = true;
        refusedId = id;
        const uint16_t* name = card.GetFieldPtr(DDCardRec::NAME);
        refusedName = name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : std::wstring();
        return kStopListing;
    }

    bool refused = false;
    int64_t refusedId = 0;
    std::wstring refusedName;

private:
    const std::function<void(int64_t, const DDCardRec&)>& m_take;
};

} // namespace

void listSyncableCards(DBWallet::Wallet& wallet, WalletView& side, const wchar_t* failureKey,
                       const std::function<void(int64_t, const DDCardRec&)>& take)
{
    SyncableCardLister lister(take);
    const uint32_t code = wallet.forEachCard(lister, false);
    // Tested before the code, since the lister's own stop code would otherwise be reported as a
    // failed listing and the card's name lost.
    if (lister.refused)
        throw SyncException(
            lister.refusedId == 0 ? IDS_SYNCEXCEPTION_CARDWITHOUTIDFOUND : IDS_SYNCEXCEPTION_UNENCRYPTEDCARDFOUND,
            cardReference(lister.refusedName, true).c_str(), side.getMessageName().c_str(), damageAdvice().c_str());
    if (code == WalletFileCode::kInvalidFile)
        throwNotAWallet(side);
    if (code != 0)
        throw DBWalletSyncException(signedCode(code), failureKey);
}

} // namespace Sync
