/*
 * Collects a card's edits while changes are suspended and later writes or drops them as a group.
 * While m_changes holds a record, the writers only flag their aspect in it. Saving and cancelling
 * both begin by moving that record out, which ends the suspension, and then work from its flags
 * between one will-change and one did-change notice. The purges at the end empty single caches, so
 * that the next read goes back to the wallet.
 */
#include "base/QtStrings.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

void CardObject::suspendChanges()
{
    if (!m_changes)
        m_changes = std::make_unique<CardChanges>();
}

bool CardObject::saveChanges()
{
    // Detached first, so the writers below reach the facade.
    const std::unique_ptr<CardChanges> changes = std::move(m_changes);
    if (!changes)
        return true;
    changes->sendWillChangeNotificationsForCard(*this);
    // A field list that was never loaded counts as saved. The loop ends at the first field that
    // fails, so fields before it may already be written.
    const auto saveFields = [this] {
        if (CardFieldList* fields = m_fieldList ? &*m_fieldList : nullptr)
            for (const auto& field : *fields)
                if (!field->saveChanges())
                    return false;
        return true;
    };
    struct Item {
        bool (CardChanges::*flagged)() const;
        void (CardChanges::*flag)(bool);
        std::function<bool()> save;
    };
    const Item items[] = {
        {&CardChanges::changeName, &CardChanges::setChangeName, [this] { return updateName(); }},
        {&CardChanges::changeField, &CardChanges::setChangeField, saveFields},
        {&CardChanges::changeNotes, &CardChanges::setChangeNotes, [this] { return updateNotes(); }},
        {&CardChanges::changeIcon, &CardChanges::setChangeIcon, [this] { return updateIcon(); }},
        {&CardChanges::changeScalarProperties, &CardChanges::setChangeScalarProperties,
         [this] { return updateScalarProperties(); }},
        {&CardChanges::changeCardColor, &CardChanges::setChangeCardColor, [this] { return updateCardColorScalar(); }},
        {&CardChanges::changeTextColor, &CardChanges::setChangeTextColor, [this] { return updateTextColorScalar(); }},
        {&CardChanges::changeAttachment, &CardChanges::setChangeAttachment, [this] { return updateAttachment(); }},
    };
    bool result = true;
    for (const Item& item : items) {
        if (!(changes.get()->*item.flagged)())
            continue;
        result = item.save();
        if (result)
            continue;
        // A failed writer brings its own aspect back from the wallet (a field does not); the
        // aspects not reached were never written.
        CardChanges unwritten;
        // Example: name, notes and icon are flagged and the notes fail. The name is already
        // stored, the notes writer restores itself, and only the icon is marked here to be read
        // back.
        unwritten.setChangeField(item.flag == &CardChanges::setChangeField);
        for (const Item* later = &item + 1; later != std::end(items); ++later)
            if ((changes.get()->*later->flagged)())
                (unwritten.*later->flag)(true);
        restoreFlagged(unwritten);
        break;
    }
    // The picture has no cache in the card, so a failure here leaves nothing to read back.
    if (result)
        result = updatePicture(*changes);
    changes->sendDidChangeNotificationsForCard(*this);
    return result;
}

void CardObject::cancelChanges()
{
    const std::unique_ptr<CardChanges> changes = std::move(m_changes);
    if (!changes)
        return;
    changes->sendWillChangeNotificationsForCard(*this);
    restoreFlagged(*changes);
    changes->sendDidChangeNotificationsForCard(*this);
}

// Only the loaded mark is cleared; the text itself is not touched here.
void CardObject::purgeName() { m_nameLoaded = false; }

void CardObject::purgeNotes()
{
    // The notes are decrypted text: the cache's characters go with it, unless a reader still shares them.
    if (m_notes)
        wipeString(*m_notes);
    m_notes.reset();
}

void CardObject::purgeIcon() { m_icon.reset(); }

void CardObject::purgeScalarProperties() { m_properties.reset(); }

void CardObject::purgeFieldList()
{
    // Fields are shared pointers and may outlive the list, so each lets go of this card first.
    if (m_fieldList)
        for (const auto& field : *m_fieldList)
            field->setOwner(nullptr);
    m_fieldList.reset();
}
