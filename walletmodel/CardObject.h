#pragma once
#include "walletmodel/CardAttachment.h"
#include "walletmodel/CardAttachmentOwner.h"
#include "walletmodel/CardChanges.h"
#include "walletmodel/CardScalarProperties.h"
#include "walletmodel/KNFieldType.h"
#include "walletmodel/WalletObject.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class WalletError;

// A card or a shortcut of the wallet's tree. It holds its name, type and identifier; every other
// property is read through the facade on first use and cached until purged, and every change is
// written through the facade at once, or collected while changes are suspended (a card editor
// that changes many properties together) and written by saveChanges.
class CardObject : public WalletObject, public CardAttachmentOwner {
public:
    // A card of the default card type.
    CardObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet);
    CardObject(QString name, uint32_t type, uint64_t objectid, WalletDatabaseFile* wallet);
    ~CardObject() override;

    [[nodiscard]] uint32_t cardType() const { return m_type; }
    QString kind() const override;
    QString typeLabel() override;
    bool isCreditCard() const;
    bool isPictureCard() const;

    // Cached properties, read on first use.
    QString name() override;
    CardFieldList* fieldList() override;
    QString notes() override;
    // Notes the card shows without their being stored (a new shortcut's text for a missing source).
    void cacheNotes(QString notes)
    {
        purgeNotes();
        m_notes = std::move(notes);
    }
    std::optional<WalletIcon> icon() override;
    // None when the properties cannot be read.
    CardScalarProperties* getScalarProperties();
    uint64_t cardColorScalar();
    uint64_t textColorScalar();
    bool isShortcut() const;
    uint64_t sourceCardId();

    // Read each time.
    QString paperCopyLocation();
    bool isEmergencyResetCard();
    // The four keys of an emergency reset card.
    QString key0() { return keyValue(0); }
    QString key1() { return keyValue(1); }
    QString key2() { return keyValue(2); }
    QString key3() { return keyValue(3); }

    // Display switches, from the scalar properties (false when they cannot be read).
    bool hasBorder();
    bool hasIconShowing();
    bool hasScrollBars();
    bool usesFlexView();
    bool hasRoundCorners();
    bool hasFillgateEnabled();
    bool hasHiddenFieldShowing();
    bool doesRememberHiddenFieldState();
    bool hasEffectShowing();
    bool hasStandardAppearance();
    [[nodiscard]] uint32_t picturePosition();
    [[nodiscard]] uint32_t downScalingType();
    [[nodiscard]] uint32_t corners() { return hasRoundCorners() ? 1 : 0; }
    [[nodiscard]] uint32_t appearanceStyle() { return hasStandardAppearance() ? 1 : 0; }
    // 2 remembers the hidden fields' state, 1 shows them, 0 hides them.
    [[nodiscard]] uint32_t hiddenFieldState();

    // Fields.
    std::shared_ptr<CardField> fieldById(uint32_t fieldId);
    CardFieldList findFieldsWithType(uint32_t type);
    // With onlySearchNonEmptyFields, fields without a value or with an empty one are passed over.
    std::shared_ptr<CardField> findFirstFieldWithType(uint32_t type, bool onlySearchNonEmptyFields);
    CardFieldList cardFaceFieldList() { return cardFaceFieldListIncludingEmptyFields(true); }
    CardFieldList detailFieldList() { return detailFieldListIncludingEmptyFields(true); }
    CardFieldList cardFaceFieldListIncludingEmptyFields(bool includeEmpty);
    CardFieldList detailFieldListIncludingEmptyFields(bool includeEmpty);
    // The types a user may give a field, in menu order.
    static QList<KNFieldType> allowableFieldTypes();
    // Gives the card's title field (the one its type's definition names) the text.
    static void setTitle(const QString& title, CardObject& card);
    // Gives every other field of the card with a log-in role's type (7, 8, 9) its plain type
    // back (2, 0, 1), so one field per role remains.
    void unsetCurrentFillgateFieldType(uint32_t type, uint32_t fieldId);
    void fixDateValues() override;

    // Writers: each writes one aspect through the facade, or, while changes are suspended, only
    // flags it. A failure is reported with the card as sender; the field writers hand their
    // error to the caller instead.
    bool updateName();
    bool updateNotes();
    bool updateIcon();
    bool updateScalarProperties();
    bool updateCardColorScalar();
    bool updateTextColorScalar();
    bool updateFieldValue(CardField& field, WalletError* error);
    bool updateFieldLabel(CardField& field, WalletError* error);
    bool updateFieldType(CardField& field, WalletError* error);
    bool updatePaperCopyLocation(const QString& location);
    bool setPaperCopyLocation(const QString& location) { return updatePaperCopyLocation(location); }

    // User-facing setters: store, write, and register an undo step (unless the document is
    // rebuilding objects); most also ask the document to select the card. Views redraw from the
    // announced keys.
    void setName(const QString& name) override;
    void setNotes(const QString& notes);
    void setIcon(const std::optional<WalletIcon>& icon) override;
    void setHasBorder(bool on);
    void setHasIconShowing(bool on);
    void setHasScrollBars(bool on);
    void setUsesFlexView(bool on);
    void setHasRoundCorners(bool on);
    void setHasFillgateEnabled(bool on);
    void setHasHiddenFieldShowing(bool on);
    void setDoesRememberHiddenFieldState(bool on);
    void setHasEffectShowing(bool on);
    void setHasStandardAppearance(bool on);
    void setPicturePosition(uint32_t position);
    void setDownScalingType(uint32_t type);
    void setCorners(uint32_t corners) { setHasRoundCorners(corners != 0); }
    void setAppearanceStyle(uint32_t style) { setHasStandardAppearance(style != 0); }
    void setHiddenFieldState(uint32_t state);
    // Stored and written without an undo step.
    void setCardColorScalar(uint64_t color);
    void setTextColorScalar(uint64_t color);

    // Suspended changes.
    void suspendChanges();
    bool changesSuspended() const { return m_changes != nullptr; }
    // Writes every flagged aspect (name, fields, notes, icon, scalar properties, colours,
    // attachment, then the picture) in that order inside one will-change and did-change pair;
    // stops at the first failure.
    bool saveChanges();
    // Drops every flagged aspect from the cache, so the next read brings back what is stored.
    void cancelChanges();

    // Drop a cached property; the next read asks the facade again.
    void purgeName();
    void purgeNotes();
    void purgeIcon();
    void purgeScalarProperties();
    void purgeFieldList();
    void purgeCardColorScalar() { m_cardColorScalar = kNotLoaded; }
    void purgeTextColorScalar() { m_textColorScalar = kNotLoaded; }

    // The attachment, read on first use and owned by the card; none when it cannot be read.
    CardAttachment* attachment();
    // Stores, owns and writes the attachment; undoable ("Attachment"). A failed write drops the
    // cached one, so the next read brings back what the wallet holds.
    void setAttachment(const CardAttachment& attachment);
    bool updateAttachment();
    void purgeAttachment();
    bool extractAttachmentToFile(const QString& path) override;

    // The picture, read each time: a linked picture's path or an embedded one's bytes.
    QVariant pictureObject();
    QString linkedPicturePath();
    QString embeddedPicturePath();
    // Picture changes, each announced as a change of "picture"; a failure is reported.
    bool linkToPicture(const QString& path);
    bool embedPicture(const QString& path);
    // Undoable ("Embed picture \"name\""): the undo removes the picture.
    bool embedPictureData(const QByteArray& data, const QString& filepath);
    bool removePicture();
    // The picture change a change record holds: none, a removal, or a path to link or embed.
    bool updatePicture(const CardChanges& changes);

protected:
    std::set<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
    bool announcesKey(const std::string& key) const override;

private:
    static constexpr uint64_t kNotLoaded = ~uint64_t(0);

    QString keyValue(int index);
    // Registers the undo step of a setter: the setter's twin, run on the card that then has this
    // card's identifier, unless the document is rebuilding objects.
    void registerUndo(const QString& actionName, std::function<void(CardObject&)> twin);
    // Changes one display switch of the loaded properties and writes them with an undo step.
    void changeProperties(const char* key, const QString& actionName, bool select,
                          const std::function<void(CardScalarProperties&)>& change,
                          const std::function<void(CardObject&)> twin);
    // A writer: flags the change while suspended, else runs the write; a failure is reported and
    // the aspect read back from the wallet, so the model shows what the file holds.
    bool write(void (CardChanges::*flag)(bool), const std::function<bool(WalletError*)>& writeToFacade,
               const std::function<void()>& restore);
    // Read back from the wallet, announced.
    void restoreStoredName();
    void restoreStored(const std::set<std::string>& keys, const std::function<void()>& purge);
    void restoreStoredProperties();
    // Brings back from the wallet the aspects that a change record flags.
    void restoreFlagged(const CardChanges& changes);
    // A picture change through the facade, announced; a failure is reported.
    bool changePicture(const std::function<bool(WalletError*)>& change);
    bool writeField(CardField& field, uint64_t maskBit, WalletError* error,
                    const std::function<bool(WalletError*)>& writeToFacade);

    uint32_t m_type;
    bool m_nameLoaded = true;
    std::optional<CardFieldList> m_fieldList;
    std::optional<QString> m_notes;
    std::optional<WalletIcon> m_icon;
    std::optional<CardScalarProperties> m_properties;
    uint64_t m_cardColorScalar = kNotLoaded;
    uint64_t m_textColorScalar = kNotLoaded;
    std::unique_ptr<CardChanges> m_changes;
    mutable bool m_isShortcut = false;
    mutable bool m_isShortcutInitialized = false;
    uint64_t m_sourceCardId = 0;
    std::optional<CardAttachment> m_attachment;
};
