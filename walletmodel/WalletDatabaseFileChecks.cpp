/*
 * Runs the wallet-wide checks and turns the engine's reports into Qt values for the caller. The
 * integrity check joins two sources, the block file's own report and a search for card ids held by
 * more than one card, while the other functions list those cards, repair them or list the cards
 * that fail validation. Without an open database they all fail with DBA_DATABASE_NOT_OPEN. The
 * error argument may be null and is written only on failure.
 */
#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/WalletDatabaseFile.h"

namespace {

// The cards stored under an id an earlier card holds.
int laterTwins(const DBWallet::RepeatedCardIdList& repeated)
{
    int count = 0;
    // One card of each group may keep the id, so groups of three and two cards give 2 + 1 = 3.
    // This counts on no group being empty, as that would take one away.
    for (const DBWallet::CardIdTwins::Group& group : repeated)
        count += int(group.cardIds.size()) - 1;
    return count;
}

} // namespace

bool WalletDatabaseFile::checkIntegrity(IntegrityResults* results, WalletError* error)
{
    DBWallet::DBAccess* blockFile = m_database ? m_database->getBlockFile() : nullptr;
    DBWallet::DBAccess::IntegrityReport report;
    DBWallet::RepeatedCardIdList repeated;
    // A null blockFile covers both a missing database and a database without a block file. It also
    // guards the next call: result can only be RESULT_OK here when m_database is set.
    uint32_t result = blockFile ? blockFile->checkIntegrity(report) : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result == DBWallet::RESULT_OK)
        result = m_database->listRepeatedCardIds(repeated);
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return false;
    }
    const int twins = laterTwins(repeated);
    // True from this function means that both checks ran, not that the wallet is sound; that is
    // what the Valid entry tells. Valid is false when the blocks are in order but a card id is
    // repeated.
    if (results)
        *results = {
            {QStringLiteral("Valid"), report.Valid && twins == 0},
            {QStringLiteral("Truncated"), report.Truncated},
            {QStringLiteral("RootPresent"), report.RootPresent},
            {QStringLiteral("Sxn0Present"), report.Sxn0Present},
            {QStringLiteral("NumDataBlks"), report.NumDataBlks},
            {QStringLiteral("NumFileBlks"), report.NumFileBlks},
            {QStringLiteral("NumTotalBlks"), report.NumTotalBlks},
            {QStringLiteral("NumWasteBlks"), report.NumWasteBlks},
            {QStringLiteral("NumSxn0InvalidBlks"), report.NumSxn0InvalidBlks},
            {QStringLiteral("NumOverUsed"), report.NumOverUsed},
            {QStringLiteral("NumTruncated"), report.NumTruncated},
            {QStringLiteral("NumInvalidBlks"), report.NumInvalidBlks},
            {QStringLiteral("NumLostBlks"), report.NumLostBlks},
            {QStringLiteral("NumAtRiskBlks"), report.NumAtRiskBlks},
            {QStringLiteral("RepeatedCardIds"), twins},
        };
    return true;
}

std::optional<QList<QStringList>> WalletDatabaseFile::cardsSharingAnId(WalletError* error)
{
    DBWallet::RepeatedCardIdList repeated;
    const uint32_t result = m_database ? m_database->listRepeatedCardIds(repeated) : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return std::nullopt;
    }
    // An empty list means that no id is shared, while nullopt means that the search failed.
    QList<QStringList> cards;
    for (const DBWallet::CardIdTwins::Group& group : repeated) {
        QStringList names;
        for (uint64_t id : group.cardIds)
            names << getNameForCard(id);
        cards << names;
    }
    return cards;
}

bool WalletDatabaseFile::repairRepeatedCardIds(WalletError* error)
{
    // The value commitOrRollBack returns decides the outcome, not the engine's own result.
    const uint32_t result =
        m_database ? commitOrRollBack(m_database->repairRepeatedCardIds()) : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = changeError(result);
    return false;
}

std::optional<QList<QVariantMap>> WalletDatabaseFile::validateCards(WalletError* error)
{
    DBWallet::WalletDatabase::InvalidCardList invalid;
    const uint32_t result = m_database ? m_database->validateCards(invalid) : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return std::nullopt;
    }
    QList<QVariantMap> cards;
    for (const DBWallet::WalletDatabase::InvalidCardInfo& info : invalid) {
        QVariantMap card;
        card.insert(QStringLiteral("CardId"), quint64(info.cardId));
        card.insert(QStringLiteral("CardName"), wideToQString(info.name.c_str()));
        card.insert(QStringLiteral("CategoryId"), quint64(info.parentId));
        DBWallet::Category* category = nullptr;
        // CategoryName is left out when the card has no parent or its category cannot be read, so
        // a reader of the map must cope without it.
        if (info.parentId != 0 && m_database->getCategory(info.parentId, category) == DBWallet::RESULT_OK && category)
            card.insert(QStringLiteral("CategoryName"), wideToQString(category->getName().c_str()));
        card.insert(QStringLiteral("CardError"), WalletError::descriptionForCode(info.result));
        // A field id of 0 means that no single field is named, and then the key is absent.
        if (info.fieldId != 0)
            card.insert(QStringLiteral("InvalidField"), QVariant::fromValue(quint16(info.fieldId)));
        cards.append(card);
    }
    return cards;
}
