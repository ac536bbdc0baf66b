#pragma once
#include "base/qt/KeyValueObservable.h"
#include "walletdb/WalletDatabase.h"
#include "walletmodel/CardAttachment.h"
#include "walletmodel/CardScalarProperties.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/IndexPath.h"
#include "walletmodel/WalletError.h"
#include "walletmodel/WalletIcon.h"
#include "walletmodel/WalletObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMimeData>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace DBWallet {
class Category;
class DDCardRec;
class SettingsRecord;
class Wallet;
} // namespace DBWallet

class WalletFileUpgrader; // namespace DBWallet

class CardObject;
struct ListedWalletCards;
class CategoryObject;
class ModelHost;
class WalletErrorDelegate;
class WalletSecurity;

// What the block file's integrity walk found, under the names "Valid" ... "NumAtRiskBlks", in
// the walk's order: four booleans, then ten counts.
using IntegrityResults = QList<QPair<QString, QVariant>>;

// The application's handle of one wallet file. It owns the engine's wallet (and, while a file of
// an older format waits to be converted, the upgrader), turns the engine's wide texts and result
// codes into QStrings and WalletErrors, and runs every change as one committed or rolled-back
// transaction. Main thread only.
//
// Errors of operations with an error parameter are handed out through it when it is given;
// operations without one report their errors to the error delegate.
class WalletDatabaseFile : public KeyValueObservable {
public:
    WalletDatabaseFile();
    ~WalletDatabaseFile() override;
    WalletDatabaseFile(const WalletDatabaseFile&) = delete;
    WalletDatabaseFile& operator=(const WalletDatabaseFile&) = delete;

    // Format versions of the wallets this program reads and creates.
    static int32_t minSupportedDatabaseVersion() { return 12; }
    static int32_t maxSupportedDatabaseVersion() { return 13; }
    static int32_t defaultDatabaseVersion() { return 13; }
    // The version of new wallets and the one older files are converted to.
    static int32_t currentDatabaseVersion();
    // Takes 12 or 13 only; any other value is ignored.
    static void setCurrentDatabaseVersion(int32_t version);
    // Whether the file's format version is older than this program opens directly.
    static bool walletNeedsConverting(const QString& path);
    // The 16-byte password hash of format 7 to 12 wallets.
    static void GetHash(uint8_t hash[16], const QString& password);
    [[nodiscard]] static uint32_t defaultCardType();
    static bool isCreditCardType(uint32_t cardType);
    static bool isPictureCardType(uint32_t cardType);
    static int32_t defaultCategoryIconNumber();
    static WalletIcon defaultIconForCardType(uint32_t cardType);
    [[nodiscard]] static uint32_t cardFieldIdBaseOffset();
    [[nodiscard]] static uint32_t key0Id();
    [[nodiscard]] static uint32_t key1Id();
    [[nodiscard]] static uint32_t key2Id();
    [[nodiscard]] static uint32_t key3Id();
    static bool allowCardsWithSameNameInCategory();
    static void setAllowCardsWithSameNameInCategory(bool allow);

    // Opening and closing.
    // Opens the wallet, creating a new no-password wallet when no file is there. A file of an
    // older format is first copied into the backup folder (60 when that fails, the file
    // untouched) and then waits for the password and the conversion (doesRequireConversion).
    bool open(const QString& path, const QString& upgradeBackupFolder, WalletError* error = nullptr);
    bool doesRequireConversion() const;
    // Converts a waiting older file; converted tells whether a conversion ran. The names of cards
    // that could not be converted are handed out when asked for. With none waiting, success.
    bool convertDatabaseToCurrentVersion(bool* converted, bool deleteBackup, QStringList* cardsUnableToUpgrade,
                                         WalletError* error = nullptr);
    bool convertDatabaseToVersion(int32_t version, WalletError* error = nullptr);
    bool compactForClose(WalletError* error = nullptr);
    void close();
    bool isOpen() const;

    // The copy made before an upgrade: "<name without extension> Backup.wlt" in the folder.
    bool createBackupFile(const QString& path, const QString& backupFolder);
    void restoreBackupFile(const QString& path);
    void deleteBackupFile();
    const QString& backupFileName() const { return m_backupFileName; }

    int32_t getDatabaseVersion() const;
    WalletErrorDelegate* errorDelegate() const { return m_errorDelegate; }
    void setErrorDelegate(WalletErrorDelegate* delegate) { m_errorDelegate = delegate; }
    void reportErrorToDelegate(const ErrorObject& error, const void* sender) const;

    // File information; null, 0 or an invalid date when no wallet is open.
    QString filePath() const;
    QString displayName() const;
    int64_t fileSize() const;
    QDateTime dateCreated() const;
    QDateTime dateAccessed() const;
    QDateTime dateModified() const;
    [[nodiscard]] uint32_t availableSections() const;

    const QString& templatePathOverride() const { return m_templatePathOverride; }
    void setTemplatePathOverride(const QString& path) { m_templatePathOverride = path; }
    // The application that shows the wallet (none: nobody); it also becomes the error delegate.
    // Undo steps left in the old host's manager are taken back.
    ModelHost* modelHost() const { return m_host; }
    void setModelHost(ModelHost* host);
    // Adds an undo step under the name to the host's manager, unless there is no host or it is
    // rebuilding objects. The step runs on the object that has the identifier when it is undone,
    // found in the tree then; once the object, the facade or the open wallet is gone it does nothing.
    void registerUndo(uint64_t objectId, const QString& actionName, std::function<void(WalletObject&)> step);

    // Passwords.
    // Unlocks the wallet, or the source of a waiting conversion. A wrong password answers false
    // without a report and counts toward the lock-out.
    bool providePassword(const QString& password);
    // Whether the wallet's lock-out rule is on and the wrong passwords have reached its limit.
    bool maxKeyFailures();
    int32_t keyFailureCount() const { return m_keyFailureCount; }
    bool isNoPasswordWallet() const;
    bool setPassword(const QString& password, WalletError* error);
    void setPassword(const QString& password);
    bool setNoPassword(WalletError* error);
    void setNoPassword();
    QDateTime passwordTime() const;
    bool warnOnNoPassword();
    void setWarnOnNoPassword(bool warn);
    QString passwordHint();
    void setPasswordHint(const QString& hint);

    // Security settings: made on first request from the settings record; none without a wallet.
    WalletSecurity* security();
    bool updateSecurity(WalletError* error = nullptr);

    // Wallet-wide appearance and reminders.
    [[nodiscard]] uint32_t backgroundColorScalar();
    void setBackgroundColorScalar(uint32_t color);
    bool backgroundTexture();
    void setBackgroundTexture(bool on);
    bool dontNotifyIfNoResetKey();
    void setDontNotifyIfNoResetKey(bool dontNotify);

    // The six card display options, packed into one word of the settings record.
    [[nodiscard]] uint32_t globalStateSettingFor(uint32_t index);
    [[nodiscard]] uint32_t setGlobalStateSettingFor(uint32_t index, uint32_t value);
    [[nodiscard]] uint32_t globalCardOptionViewType() { return globalStateSettingFor(0); }
    void setGlobalCardOptionViewType(uint32_t value) { setGlobalOption(0, value); }
    [[nodiscard]] uint32_t globalCardOptionBorderShow() { return globalStateSettingFor(1); }
    void setGlobalCardOptionBorderShow(uint32_t value) { setGlobalOption(1, value); }
    [[nodiscard]] uint32_t globalCardOptionIconShow() { return globalStateSettingFor(2); }
    void setGlobalCardOptionIconShow(uint32_t value) { setGlobalOption(2, value); }
    [[nodiscard]] uint32_t globalCardOptionGradientShow() { return globalStateSettingFor(3); }
    void setGlobalCardOptionGradientShow(uint32_t value) { setGlobalOption(3, value); }
    [[nodiscard]] uint32_t globalCardOptionCornerShape() { return globalStateSettingFor(4); }
    void setGlobalCardOptionCornerShape(uint32_t value) { setGlobalOption(4, value); }
    [[nodiscard]] uint32_t globalCardOptionHiddenFieldsShow() { return globalStateSettingFor(5); }
    void setGlobalCardOptionHiddenFieldsShow(uint32_t value) { setGlobalOption(5, value); }

    // Emergency reset.
    std::shared_ptr<CardObject> createEmergencyResetCardWithCategory(const std::shared_ptr<CategoryObject>& category,
                                                                     const QString& date,
                                                                     const QString& paperCopyLocation,
                                                                     const QString& instructions,
                                                                     WalletError* error = nullptr);
    std::shared_ptr<CardObject> getEmergencyResetCard();
    bool isEmergencyResetAvailable();
    QString getEmergencyKeyPaperLocation();
    bool emergencyUnlockWithKey0(const QString& key0, const QString& key1, const QString& key2, const QString& key3);
    bool isEmergencyCard(uint64_t cardId);
    // Setting or removing the password gives the wallet a new key, which a reset card made before
    // cannot open: the change re-makes the card's keys for the new key (with the change, in one
    // commit). The card so re-made, once (null when none was): its printed copy no longer works.
    std::shared_ptr<CardObject> takeRemadeEmergencyResetCard();

    // The category tree. The root category (identifier 0, made on first setCategories) is the
    // tree's invisible top; its children are the top-level categories.
    bool loadCategories(WalletError* error = nullptr);
    // The child categories and, for a real category (not 0), the cards of the category, sorted.
    std::optional<WalletObjectList> loadChildrenOfCategory(uint64_t categoryId, WalletError* error = nullptr);
    bool addCategoriesToChildList(WalletObjectList& list, uint64_t categoryId, WalletError* error = nullptr);
    bool addCardsToChildList(WalletObjectList& list, uint64_t categoryId, WalletError* error = nullptr);
    WalletObjectList categories() const;
    void setCategories(const WalletObjectList& categories);
    const std::shared_ptr<CategoryObject>& rootCategory() const { return m_rootCategory; }
    // The top-level category named "My Cards", else the first one; none without categories.
    std::shared_ptr<CategoryObject> defaultCategory() const;
    std::shared_ptr<CategoryObject> categoryWithID(uint64_t categoryId) const;
    // The category or card with the identifier anywhere in the tree; none when it is not there.
    std::shared_ptr<WalletObject> objectWithID(uint64_t objectId) const;
    WalletObject* parentOf(const WalletObject& object) const;
    WalletObject* parentOfObjectWithID(uint64_t objectId) const;
    // Depth first from the category (none: the root): the object's index in its parent and the
    // parent (none for the top level).
    bool findPositionOfObject(const WalletObject& object, CategoryObject* category, int& index,
                              CategoryObject*& parent) const;
    bool findPositionOfObjectId(uint64_t objectId, CategoryObject* category, int& index, CategoryObject*& parent) const;
    CategoryObject* parentCategoryOfObject(const WalletObject& object) const;
    // Empty when the tree does not hold the object.
    IndexPath indexPathOfObject(const WalletObject& object) const;
    [[nodiscard]] uint32_t categoryCount() const;
    [[nodiscard]] uint32_t cardCount() const;

    // Reading cards. Failures are reported; the quiet ones not while deleted objects are taken
    // out of the tree.
    QString getNameForCard(uint64_t cardId);
    QString getNotesForCard(uint64_t cardId);
    QString getUserTextForCard(uint64_t cardId);
    int64_t getLongValueForCard(uint64_t cardId, uint16_t fieldId, int64_t defaultValue);
    int64_t getCardColorScalarForCard(uint64_t cardId);
    int64_t getTextColorScalarForCard(uint64_t cardId);
    bool isShortcut(uint64_t cardId);
    uint64_t getSourceCardIdForShortcut(uint64_t cardId);
    bool doesCardWithIdExist(uint64_t cardId);
    // The user fields present in the record, in record order.
    std::optional<CardFieldList> getFieldListForCard(uint64_t cardId);
    // One field of the card, its line ends converted (a null value when absent); none, reported,
    // when the card cannot be read.
    std::shared_ptr<CardField> getFieldObjectForCard(uint64_t cardId, uint16_t fieldId);
    // Every field the card's type defines, present or not, in the definition's order.
    std::optional<CardFieldList> getCompleteFieldListForCard(uint64_t cardId);
    // Whether one of those fields (as shown) or the notes hold the text, letter case aside; read
    // from the record and kept nowhere: a search reads every card, and must not leave them all
    // decrypted in memory.
    bool cardFieldsOrNotesHold(uint64_t cardId, const QString& text);
    std::optional<WalletIcon> getIconForCard(uint64_t cardId);
    std::optional<CardScalarProperties> getScalarPropertiesForCard(uint64_t cardId);
    std::optional<QStringList> getUserNameList();

    // Changing cards: each one committed transaction.
    bool updateCardFieldValue(uint64_t cardId, uint16_t fieldId, const QString& value, WalletError* error = nullptr);
    bool updateCardName(uint64_t cardId, const QString& name, WalletError* error = nullptr);
    bool updateCardNotes(uint64_t cardId, const QString& notes, WalletError* error = nullptr);
    bool updateCardUserText(uint64_t cardId, const QString& text, WalletError* error = nullptr);
    bool updateCardFieldLabel(uint64_t cardId, uint16_t fieldId, const QString& label, WalletError* error = nullptr);
    bool updateCardFieldType(uint64_t cardId, uint16_t fieldId, uint32_t type, WalletError* error = nullptr);
    bool updateCardFieldLongValue(uint64_t cardId, uint16_t fieldId, uint32_t value, WalletError* error = nullptr);
    bool updateCardColorScalar(uint64_t cardId, uint32_t color, WalletError* error = nullptr);
    bool updateCardTextColorScalar(uint64_t cardId, uint32_t color, WalletError* error = nullptr);
    bool updateCardIcon(uint64_t cardId, const WalletIcon& icon, WalletError* error = nullptr);
    bool updateCardScalarProperties(uint64_t cardId, const CardScalarProperties& properties,
                                    WalletError* error = nullptr);

    // Categories.
    bool updateCategoryName(uint64_t categoryId, const QString& name, WalletError* error = nullptr);
    std::optional<WalletIcon> getIconForCategory(uint64_t categoryId);
    bool updateCategoryIcon(uint64_t categoryId, const WalletIcon& icon, WalletError* error = nullptr);
    std::optional<CardTemplate> getDefaultTemplateForCategory(uint64_t categoryId);
    bool updateCategoryDefaultTemplate(uint64_t categoryId, const CardTemplate& cardTemplate,
                                       WalletError* error = nullptr);

    // Adding and deleting. An identifier of all ones takes a new unique one, and so does a card's
    // identifier that another card of the wallet holds. The model tree changes only after the commit.
    bool addNewCategoryWithName(const QString& name, uint64_t objectId, CategoryObject* parent,
                                std::shared_ptr<CategoryObject>* newObject, WalletError* error = nullptr);
    bool addNewCardWithName(const QString& name, uint64_t objectId, const CardTemplate& cardTemplate,
                            WalletObject* parent, std::shared_ptr<CardObject>* newObject, WalletError* error = nullptr);
    bool addNewShortcutWithName(const QString& name, uint64_t sourceCardId, WalletObject* parent,
                                std::shared_ptr<CardObject>* newObject, WalletError* error = nullptr);
    bool deleteCard(CardObject& card, bool deleteShortcutsToThisCard, WalletError* error = nullptr);
    bool deleteCategory(CategoryObject& category, WalletError* error = nullptr);
    QString suggestedNameForCategoryWithRoot(const QString& root);
    // A card identifier of all ones: no card's own name is accepted.
    QString suggestedNameForCardInCategory(uint64_t categoryId, const QString& root, uint64_t cardId = ~uint64_t(0));

    // Set while deleted objects are taken out of the tree: views may still ask about them.
    bool justDeletedIt() const { return m_justDeletedIt; }
    void setJustDeletedIt(bool on) { m_justDeletedIt = on; }

    // Pictures (slot 1) and attachments (slot 0): empty, linked to an outside file, or embedded.
    // The images folder, made when missing; null when it cannot be had.
    static QString pictureFolder();
    // A bare name inside the images folder; a full path stays as it is.
    static QString linkedPicturePath(const QString& name);
    // A linked picture's path (QString), an embedded picture's bytes (QByteArray), or invalid
    // when the card has none or its bytes cannot be read.
    QVariant getPictureObjectForCard(uint64_t cardId);
    QString getLinkedPicturePathForCard(uint64_t cardId);
    QString getEmbeddedPicturePathForCard(uint64_t cardId);
    // Each change is one committed transaction and clears the picture cache.
    bool updateCardLinkToPicture(uint64_t cardId, const QString& path, WalletError* error = nullptr);
    bool updateCardEmbedPicture(uint64_t cardId, const QString& path, WalletError* error = nullptr);
    // A null path embeds the bytes without a name.
    bool updateCardEmbedPictureData(uint64_t cardId, const QByteArray& data, const QString& filepath,
                                    WalletError* error = nullptr);
    bool updateCardRemovePicture(uint64_t cardId, WalletError* error = nullptr);
    // The card's attachment, one without a path when it has none; none when the card cannot be read.
    std::optional<CardAttachment> getAttachmentForCard(uint64_t cardId);
    // An attachment without a path removes the card's one.
    bool updateCardWithAttachment(uint64_t cardId, const CardAttachment& attachment, WalletError* error = nullptr);
    // Writes the embedded attachment's bytes to the path, through a temporary file in the same
    // folder: the path holds the whole file or is left as it was.
    bool extractAttachmentForCard(uint64_t cardId, const QString& path, WalletError* error = nullptr);
    // Changes whenever a card's picture changes or the wallet closes: a decoded picture kept
    // from before (CardPictureCache) is stale once it has changed.
    uint64_t pictureGeneration() const { return m_pictureGeneration; }

    // A card as the clipboard (or a drag) carries it: the record under the private card type,
    // the text of its fields beside it, its embedded picture and attachment. Both answer false
    // or none on any failure and report nothing.
    std::unique_ptr<QMimeData> cardMimeData(uint64_t cardId);
    // The card's filled fields, one "label:  value" line each, then its notes; "" with neither.
    QString getTextFromAllFields(uint64_t cardId);
    // Adds the card the data carries, with its picture and attachment, to the category under a
    // free name; data that is no sound card record is refused and nothing changes.
    bool addCardFromMimeData(const QMimeData& data, uint64_t categoryId,
                             std::shared_ptr<CardObject>* newObject = nullptr);

    // Moves a card or a category into another category (none: the top level) as one committed
    // transaction, announced as one move, with an undo step that moves it back.
    bool moveExistingChild(WalletObject& object, WalletObject* newParent, WalletError* error = nullptr);
    // The undo step: the objects with those identifiers now (parent 0: the top level).
    void undoMoveChild(uint64_t childId, uint64_t parentId);

    // The checks of a wallet: the block file's integrity walk, with "RepeatedCardIds" after its
    // entries, the cards the file stores under an id an earlier card holds (a file holding any is
    // not "Valid"); and the cards that fail the card check (an empty list when every card passes).
    bool checkIntegrity(IntegrityResults* results, WalletError* error = nullptr);
    std::optional<QList<QVariantMap>> validateCards(WalletError* error = nullptr);
    // The names of the cards the file stores under one id, a list per id, each in the file's order;
    // the repair lets one of them keep the id and gives each other one an id of its own.
    std::optional<QList<QStringList>> cardsSharingAnId(WalletError* error = nullptr);
    // Stores all cards of a shared id but one under the ids their objects hold, committed; the
    // objects stay as they are.
    bool repairRepeatedCardIds(WalletError* error = nullptr);

protected:
    bool announcesKey(const std::string& key) const override;

private:
    void reportCode(uint32_t code) const;
    void reportQuietly(uint32_t code) const;
    // Reads the settings record; the code of the read.
    [[nodiscard]] uint32_t readSettings(DBWallet::SettingsRecord& settings) const;
    // Reads the settings record, lets the change edit it, writes it back and commits; on any
    // failure rolls back and answers the code.
    [[nodiscard]] uint32_t changeSettings(const std::function<void(DBWallet::SettingsRecord&)>& change);
    // The error of a failed change; a full wallet says how many cards it holds.
    WalletError changeError(uint32_t code);
    [[nodiscard]] uint32_t commitOrRollBack(uint32_t result);
    // Whether the flag is set in the settings record; false, and the failure reported, when the
    // record cannot be read.
    bool settingsFlag(uint16_t flag);
    void setSettingsFlag(uint16_t flag, bool on);
    void setGlobalOption(uint32_t index, uint32_t value);
    void refreshSecurity();
    bool changePassword(const std::function<uint32_t()>& change, WalletError* error);
    [[nodiscard]] uint32_t remakeStaleEmergencyResetCard();
    [[nodiscard]] uint32_t openWallet(DBWallet::Wallet& wallet, const QString& path, bool& created) const;
    bool failOpen(uint32_t code, WalletError* error);
    bool prepareUpgrade(const QString& path, const QString& upgradeBackupFolder, WalletError* error);

    // The cards of the wallet, or of one category, gathered in one listing.
    [[nodiscard]] uint32_t listCards(std::optional<uint64_t> onlyCategory, ListedWalletCards& cards);
    // The child categories (with their subtrees) and, for a real category, the cards.
    std::optional<WalletObjectList> loadChildren(uint64_t categoryId, const ListedWalletCards& cards, uint32_t& result);
    [[nodiscard]] uint32_t addCategoryObjects(WalletObjectList& list, uint64_t categoryId,
                                              const ListedWalletCards& cards);
    void addCardObjects(WalletObjectList& list, const ListedWalletCards& cards, uint64_t categoryId);
    // Reads the card and opens its encrypted part.
    [[nodiscard]] uint32_t readCard(uint64_t cardId, DBWallet::DDCardRec& card);
    // A text field of the card with the model's line ends; null when the card cannot be read.
    QString readCardLines(uint64_t cardId, uint16_t fieldId);
    // The path of the card's picture stored in that state (linked or embedded); null when there is none.
    QString picturePathForCard(uint64_t cardId, int state);
    // Reads the card, lets the change edit it, writes it back encrypted and commits.
    bool changeCard(uint64_t cardId, const std::function<uint32_t(DBWallet::DDCardRec&)>& change, WalletError* error);
    // changeCard for the picture slot: a change that succeeds clears the picture cache.
    bool changePicture(uint64_t cardId, const std::function<uint32_t(DBWallet::DDCardRec&)>& change,
                       WalletError* error);
    // The database part of a move: the card or category under its new parent, committed.
    [[nodiscard]] uint32_t moveInWallet(WalletObject& object, const WalletObject& oldParent,
                                        const WalletObject& newParent);
    // Loads the categories and finds the one with that id.
    [[nodiscard]] uint32_t readCategory(uint64_t categoryId, DBWallet::Category*& category);
    // Reads the category, lets the change edit a copy, writes the copy back and commits.
    bool changeCategory(uint64_t categoryId, const std::function<void(DBWallet::Category&)>& change,
                        WalletError* error);
    // The template card of that name (compared without regard to case) from the templates file,
    // without its embedded files; found is false when there is none.
    [[nodiscard]] uint32_t copyTemplateCard(const QString& templateName, DBWallet::DDCardRec& card, bool& found);
    // The category a new card of that name goes into; refused when the wallet is closed, the
    // parent holds no cards or, where names must differ, the name is taken.
    [[nodiscard]] uint32_t parentForNewCard(const std::wstring& name, WalletObject* parent, CategoryObject*& category);
    // Adds a new card record to the parent and, after the commit, its object to the parent's children.
    bool addCardRecord(DBWallet::DDCardRec& record, const QString& notes, CategoryObject& parent,
                       std::shared_ptr<CardObject>* newObject, WalletError* error);
    // Deletes the cards of the category and of every category below it; the first failure's code.
    [[nodiscard]] uint32_t clearCategory(uint64_t categoryId,
                                         DBWallet::WalletDatabase::RemovedShortcutList* deletedShortcuts);
    // Adds a step to the host's undo manager under the facade as target, so that closing takes it back.
    void registerUndo(const QString& actionName, std::function<void(WalletDatabaseFile&)> step);
    void removeUndoSteps();
    // Takes deleted shortcuts and the deleted object out of the tree.
    void removeDeletedFromTree(const DBWallet::WalletDatabase::RemovedShortcutList& shortcuts, uint64_t objectId);

    std::unique_ptr<DBWallet::Wallet> m_database;
    std::unique_ptr<WalletFileUpgrader> m_conversionDatabase;
    QString m_backupFileName;
    std::shared_ptr<CategoryObject> m_rootCategory;
    std::unique_ptr<WalletSecurity> m_security;
    WalletErrorDelegate* m_errorDelegate = nullptr;
    QString m_templatePathOverride;
    int32_t m_keyFailureCount = 0;
    std::optional<uint64_t> m_remadeResetCard;
    ModelHost* m_host = nullptr;
    // Undo steps hold it weakly: a step that outlives the facade finds it gone.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
    bool m_justDeletedIt = false;
    uint64_t m_pictureGeneration = 0;
};
