/*
 * Changes stored cards, one property or group of properties per call. The update methods all end
 * in changeCard, which reads and decrypts the card, lets a small function edit the record in
 * memory, and then stores and commits it, so each call stands as its own transaction. That
 * function returns a result code, and anything but RESULT_OK stops the change before the database
 * is written. Failures reach the caller through changeError, which gives a full wallet a message
 * of its own.
 */
#include "base/QtStrings.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardRecordText.h"
#include "walletmodel/WalletDatabaseFile.h"

namespace {

using DBWallet::DDCardRec;

constexpr uint16_t kEffectOffField = 0x0011;
// As a signed 16-bit number this is -1, which is how getIconForCard reads it back.
constexpr uint16_t kIconFromName = 0xFFFF;

} // namespace

// The card is a local copy, so an edit that fails is simply dropped. change runs before this
// method returns, which lets the callers capture their arguments by reference.
bool WalletDatabaseFile::changeCard(uint64_t cardId, const std::function<uint32_t(DDCardRec&)>& change,
                                    WalletError* error)
{
    DDCardRec card;
    uint32_t result = readCard(cardId, card);
    if (result == DBWallet::RESULT_OK)
        result = change(card);
    // m_database can be used without a test here: without one readCard has failed, and this step
    // is skipped.
    if (result == DBWallet::RESULT_OK)
        result = commitOrRollBack(m_database->updateCard(cardId, card, true));
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = changeError(result);
    return false;
}

WalletError WalletDatabaseFile::changeError(uint32_t code)
{
    uint64_t cards = 0;
    // The order matters: the cards are counted only for a full wallet with an open database. If
    // the count fails as well, the plain error for the code is used.
    if (code != DBWallet::DBA_NO_MORE_SPACE || !m_database || m_database->getCardCount(cards) != DBWallet::RESULT_OK)
        return WalletError::errorWithCode(code);
    // %L1 writes the count with the separators of the default locale, so 12000 appears as 12,000
    // in English.
    return WalletError(code, QStringLiteral("The wallet is full: it holds %L1 cards and has no room for more. "
                                            "Move some cards, pictures or attachments to another wallet.")
                                 .arg(cards));
}

bool WalletDatabaseFile::updateCardFieldValue(uint64_t cardId, uint16_t fieldId, const QString& value,
                                              WalletError* error)
{
    return changeCard(
        cardId, [&](DDCardRec& card) { return CardRecordText::write(card, fieldId, value); }, error);
}

bool WalletDatabaseFile::updateCardName(uint64_t cardId, const QString& name, WalletError* error)
{
    return updateCardFieldValue(cardId, DDCardRec::NAME, name, error);
}

bool WalletDatabaseFile::updateCardNotes(uint64_t cardId, const QString& notes, WalletError* error)
{
    return updateCardFieldValue(cardId, DDCardRec::NOTES, notes, error);
}

bool WalletDatabaseFile::updateCardUserText(uint64_t cardId, const QString& text, WalletError* error)
{
    return updateCardFieldValue(cardId, DDCardRec::USER_TEXT, text, error);
}

bool WalletDatabaseFile::updateCardFieldLabel(uint64_t cardId, uint16_t fieldId, const QString& label,
                                              WalletError* error)
{
    return changeCard(
        cardId,
        [&](DDCardRec& card) {
            // A null label is passed on as a null pointer, an empty one as an empty string. The
            // converted text is a temporary that lasts until the call has returned.
            return card.SetFieldLabel(fieldId, label.isNull() ? nullptr : wideCString(label).c_str());
        },
        error);
}

bool WalletDatabaseFile::updateCardFieldType(uint64_t cardId, uint16_t fieldId, uint32_t type, WalletError* error)
{
    // Types are stored in 16 bits, so type has to lie between 0 and 65535.
    return changeCard(
        cardId, [&](DDCardRec& card) { return card.SetFieldType(fieldId, uint16_t(type)); }, error);
}

bool WalletDatabaseFile::updateCardFieldLongValue(uint64_t cardId, uint16_t fieldId, uint32_t value, WalletError* error)
{
    return changeCard(
        cardId, [&](DDCardRec& card) { return card.SetLongField(fieldId, value); }, error);
}

bool WalletDatabaseFile::updateCardColorScalar(uint64_t cardId, uint32_t color, WalletError* error)
{
    return updateCardFieldLongValue(cardId, DDCardRec::BACKGROUND_COLOUR, color, error);
}

bool WalletDatabaseFile::updateCardTextColorScalar(uint64_t cardId, uint32_t color, WalletError* error)
{
    return updateCardFieldLongValue(cardId, DDCardRec::TEXT_COLOUR, color, error);
}

// There are three cases: a number other than -1 is stored as it is; -1 without a name deletes the
// field, so getIconForCard falls back to the type's default; -1 with a name stores the name and
// kIconFromName.
bool WalletDatabaseFile::updateCardIcon(uint64_t cardId, const WalletIcon& icon, WalletError* error)
{
    return changeCard(
        cardId,
        [&](DDCardRec& card) {
            if (icon.iconNumber() != -1)
                return card.SetIcon(uint16_t(icon.iconNumber()));
            if (icon.iconName().isEmpty())
                return card.DeleteField(DDCardRec::ICON);
            // The name goes first, so that the marker is not set when there is no stored name for
            // it to refer to.
            const uint32_t result = CardRecordText::write(card, DDCardRec::CUSTOM_ICON_NAME, icon.iconName());
            return result != DBWallet::RESULT_OK ? result : card.PutShortField(DDCardRec::ICON, kIconFromName);
        },
        error);
}

bool WalletDatabaseFile::updateCardScalarProperties(uint64_t cardId, const CardScalarProperties& properties,
                                                    WalletError* error)
{
    return changeCard(
        cardId,
        [&](DDCardRec& card) {
            // All five changes are made, in this order, before a result is looked at. The first
            // failure is returned, and changeCard then discards the half-edited record.
            const uint32_t results[] = {
                card.PutShortField(DDCardRec::DISPLAY_FLAGS, properties.flags()),
                card.PutShortField(DDCardRec::FILLGATE_OFF, properties.hasFillgateEnabled() ? 0 : 1),
                card.PutShortField(DDCardRec::FLEXIBLE_VIEW, properties.usesFlexView() ? 1 : 0),
                properties.hasEffectShowing() ? card.DeleteField(kEffectOffField)
                                              : card.PutShortField(kEffectOffField, 1),
                card.PutShortField(DDCardRec::PICTURE_POSITION, uint16_t(properties.bitmapPosition())),
            };
            for (uint32_t result : results)
                if (result != DBWallet::RESULT_OK)
                    return result;
            return DBWallet::RESULT_OK;
        },
        error);
}
