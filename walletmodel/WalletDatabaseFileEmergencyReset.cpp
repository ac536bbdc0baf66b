/*
 * Creates, finds and renews the emergency reset card, and unlocks the wallet with its four keys. A
 * password change calls remakeStaleEmergencyResetCard before its commit, which notes the id of a
 * remade card in m_remadeResetCard; takeRemadeEmergencyResetCard then hands that card out once.
 * Whether a reset card exists is asked of the database each time and not kept in a member.
 */
#include "base/QtStrings.h"
#include "walletdb/DDResetRecord.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WipedWideText.h"

#include <QDate>
#include <QLocale>

#include <utility>

namespace {

constexpr size_t kCardNameSize = 256;

std::shared_ptr<CardObject> cardObjectOf(const DBWallet::DDResetRecord& record, WalletDatabaseFile* wallet)
{
    // The result of GetCharField is not looked at; the zeroed buffer makes the name empty if
    // nothing is written to it.
    wchar_t name[kCardNameSize] = {};
    record.GetCharField(DBWallet::DDCardRec::NAME, name, kCardNameSize);
    return std::make_shared<CardObject>(wideToQString(name), record.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID),
                                        wallet);
}

} // namespace

std::shared_ptr<CardObject>
WalletDatabaseFile::createEmergencyResetCardWithCategory(const std::shared_ptr<CategoryObject>& category,
                                                         const QString& date, const QString& paperCopyLocation,
                                                         const QString& instructions, WalletError* error)
{
    // A closed or locked wallet gives null and leaves error untouched; only later failures fill
    // it.
    if (!m_database || !m_database->isUnlocked())
        return nullptr;
    DBWallet::DDResetRecord record;
    uint32_t result = m_database->createEmergencyResetCard(
        category ? category->objectid() : 0, wideCString(paperCopyLocation).c_str(), wideCString(date).c_str(),
        wideCString(instructions).c_str(), record);
    std::shared_ptr<CardObject> card;
    if (result == DBWallet::RESULT_OK)
        card = cardObjectOf(record, this);
    result = commitOrRollBack(result);
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return nullptr;
    }
    // The tree takes the card only after the commit, so a card that was rolled back does not show
    // up in it. Without a category nothing is added to the tree here.
    if (category)
        category->addExistingChild(card);
    // There is no member to change between the two calls, since availability is looked up on
    // demand. They only tell observers to ask again.
    willChangeValueForKey(WalletFileKeys::IsEmergencyResetAvailable);
    didChangeValueForKey(WalletFileKeys::IsEmergencyResetAvailable);
    return card;
}

std::shared_ptr<CardObject> WalletDatabaseFile::getEmergencyResetCard()
{
    if (!m_database || !m_database->isUnlocked())
        return nullptr;
    DBWallet::DDResetRecord record;
    if (m_database->getEmergencyResetCard(record) != DBWallet::RESULT_OK)
        return nullptr;
    return cardObjectOf(record, this);
}

bool WalletDatabaseFile::isEmergencyResetAvailable()
{
    DBWallet::DDResetRecord record;
    // Unlike getEmergencyResetCard, this does not require the wallet to be unlocked.
    return m_database && m_database->getEmergencyResetCard(record) == DBWallet::RESULT_OK;
}

// The caller must have checked m_database and must commit afterwards. changePassword does both, so
// the new password and the remade card are settled together.
uint32_t WalletDatabaseFile::remakeStaleEmergencyResetCard()
{
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    DBWallet::DDResetRecord record;
    bool remade = false;
    const uint32_t result = m_database->remakeEmergencyResetCard(wideCString(today).c_str(), record, remade);
    // A wallet without a reset card has nothing to renew, which must not fail the password change.
    if (result == DBWallet::DBW_RECORD_NOT_FOUND)
        return DBWallet::RESULT_OK;
    // The id is noted before the commit; changePassword clears it again if the change does not go
    // through.
    if (remade)
        m_remadeResetCard = record.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
    return result;
}

std::shared_ptr<CardObject> WalletDatabaseFile::takeRemadeEmergencyResetCard()
{
    // The exchange empties the member, so a second call returns null until another card is remade.
    const std::optional<uint64_t> remade = std::exchange(m_remadeResetCard, std::nullopt);
    if (!remade)
        return nullptr;
    // A card the tree holds shows the new keys and date from now on.
    if (auto loaded = std::dynamic_pointer_cast<CardObject>(objectWithID(*remade))) {
        loaded->purgeFieldList();
        return loaded;
    }
    // The tree does not hold the card, so a new object is made from the database.
    return getEmergencyResetCard();
}

QString WalletDatabaseFile::getEmergencyKeyPaperLocation()
{
    DBWallet::DDResetRecord record;
    if (!m_database || m_database->getEmergencyResetCard(record) != DBWallet::RESULT_OK)
        return {};
    const std::wstring location = record.getPaperLocation();
    return location.empty() ? QString() : QString::fromStdWString(location);
}

bool WalletDatabaseFile::emergencyUnlockWithKey0(const QString& key0, const QString& key1, const QString& key2,
                                                 const QString& key3)
{
    if (!m_database)
        return false;
    const WipedWideText keys[4] = {WipedWideText(key0), WipedWideText(key1), WipedWideText(key2), WipedWideText(key3)};
    if (m_database->emergencyUnlock(keys[0].c_str(), keys[1].c_str(), keys[2].c_str(), keys[3].c_str()) ==
        DBWallet::RESULT_OK) {
        // The count is shared with providePassword: two wrong passwords and one wrong set of keys
        // make three failures. Here every failed unlock counts, whatever its result code.
        m_keyFailureCount = 0;
        return true;
    }
    ++m_keyFailureCount;
    return false;
}

bool WalletDatabaseFile::isEmergencyCard(uint64_t cardId)
{
    DBWallet::DDResetRecord record;
    uint32_t result = m_database ? m_database->getCard(cardId, record) : DBWallet::DBA_DATABASE_NOT_OPEN;
    // The record must be decrypted before isResetCard can judge its content.
    if (result == DBWallet::RESULT_OK && record.IsEncrypted()) {
        DBWallet::Cryptor* cryptor = m_database->getCryptor();
        result = cryptor ? record.DecryptWith(*cryptor) : DBWallet::DBW_ENCRYPTION_NOT_INITIALIZED;
    }
    if (result != DBWallet::RESULT_OK) {
        reportQuietly(result);
        return false;
    }
    return record.isResetCard();
}
