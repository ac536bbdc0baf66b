/*
 * Builds the error for a failed password change, adding the names of the cards that cause it where
 * they can be found. A trial re-encryption inside a transaction collects the failures, and after
 * the rollback each failing card is read again for its name.
 */
#include "walletmodel/PasswordChangeError.h"

#include "base/QtStrings.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/ProgressReporter.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

constexpr size_t kCardNameSize = 256;

// The cards whose re-encryption fails, found by a trial re-encryption under the wallet's own key
// that is rolled back whatever happens.
std::vector<DBWallet::ProgressReporter::Failure> cardsBlockingReencryption(DBWallet::WalletDatabase& wallet)
{
    DBWallet::Cryptor* cryptor = wallet.getCryptor();
    // Without a key or while locked no trial is possible; the empty list leads to the plain error.
    if (!cryptor || !wallet.isUnlocked())
        return {};
    DBWallet::ProgressReporter progress;
    if (wallet.beginTransaction(true) != DBWallet::RESULT_OK)
        return {};
    // The result code is not needed, because the failures gathered in progress are the answer.
    wallet.reencryptCards(*cryptor, *cryptor, &progress, true, false);
    // Ending with a cancel code undoes the trial, so the cards stay as they were.
    wallet.endTransaction(DBWallet::DBA_ERR_CANCEL);
    return progress.failures();
}

} // namespace

WalletError passwordChangeError(DBWallet::WalletDatabase& wallet, uint32_t code)
{
    QStringList names;
    for (const auto& failure : cardsBlockingReencryption(wallet)) {
        DBWallet::DDCardRec card;
        wchar_t name[kCardNameSize] = {};
        // A card that cannot be read or named is left out of the message.
        if (wallet.getCard(failure.cardId, card) == DBWallet::RESULT_OK &&
            card.GetCharField(DBWallet::DDCardRec::NAME, name, kCardNameSize))
            names.append(wideToQString(name));
    }
    if (names.isEmpty())
        return WalletError::errorWithCode(code);
    return WalletError(code, WalletError::descriptionForCode(code) +
                                 QCoreApplication::translate("WalletDatabaseFile",
                                                             ". The password could not be set due to errors in the "
                                                             "following cards.  You may need to fix or delete these "
                                                             "cards to set the password: ") +
                                 names.join(QStringLiteral(", ")));
}
