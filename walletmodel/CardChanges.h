#pragma once
#include <QString>

class KeyValueObservable;

// The aspects of a card that one edit changes, collected while the card's changes are suspended;
// it tells the card's observers of them before and after the changes are written.
class CardChanges {
public:
    bool changeName() const { return m_changeName; }
    void setChangeName(bool on) { m_changeName = on; }
    bool changeField() const { return m_changeField; }
    void setChangeField(bool on) { m_changeField = on; }
    bool changeNotes() const { return m_changeNotes; }
    void setChangeNotes(bool on) { m_changeNotes = on; }
    bool changeIcon() const { return m_changeIcon; }
    void setChangeIcon(bool on) { m_changeIcon = on; }
    bool changeScalarProperties() const { return m_changeScalarProperties; }
    void setChangeScalarProperties(bool on) { m_changeScalarProperties = on; }
    bool changeCardColor() const { return m_changeCardColor; }
    void setChangeCardColor(bool on) { m_changeCardColor = on; }
    bool changeTextColor() const { return m_changeTextColor; }
    void setChangeTextColor(bool on) { m_changeTextColor = on; }
    bool changeAttachment() const { return m_changeAttachment; }
    void setChangeAttachment(bool on) { m_changeAttachment = on; }
    bool changePicture() const { return m_changePicture; }
    void setChangePicture(bool on) { m_changePicture = on; }
    const QString& picturePath() const { return m_picturePath; }
    void setPicturePath(const QString& path) { m_picturePath = path; }
    bool pictureIsLinked() const { return m_pictureIsLinked; }
    void setPictureIsLinked(bool linked) { m_pictureIsLinked = linked; }

    // Will-change (or did-change) for "name", "fieldList", "notes" and "icon" as flagged, in that
    // order, then always for "allprops".
    void sendWillChangeNotificationsForCard(KeyValueObservable& card) const;
    void sendDidChangeNotificationsForCard(KeyValueObservable& card) const;

private:
    template <typename Send>
    void forEachChangedKey(Send send) const;

    bool m_changeName = false;
    bool m_changeField = false;
    bool m_changeNotes = false;
    bool m_changeIcon = false;
    bool m_changeScalarProperties = false;
    bool m_changeCardColor = false;
    bool m_changeTextColor = false;
    bool m_changeAttachment = false;
    bool m_changePicture = false;
    QString m_picturePath;
    bool m_pictureIsLinked = false;
};
