#pragma once
#include <QObject>
#include <QString>

#include <optional>

class QAction;
class QMenu;
class QWidget;

// What a field row or card-face item offers to copy: the caption the menu names, the text it
// copies (a hidden field's real value, not its mask), whether it is a payment card number and
// whether it is a secret (a hidden field's value).
struct CopyableField {
    enum class Kind { Notes, Field, CardFaceItem };
    Kind kind = Kind::Field;
    QString caption;
    QString text;
    bool isCreditCardNumber = false;
    bool isSecret = false;
};

// The context menu of a card's fields and notes, "cardFaceContextMenu", with its copy item
// "fieldCopyMenuItem": "Copy Notes", "Copy " and the caption (one trailing colon dropped), or
// "Copy Field", disabled, when there is nothing to copy. Copying clears the clipboard and puts the
// text there as plain text only; a payment card number loses its spaces. A secret also carries
// the desktop's password-manager hint, so clipboard managers leave it out of their history.
class FieldCopyMenu : public QObject {
    Q_OBJECT
public:
    explicit FieldCopyMenu(QWidget* parent);

    QMenu* cardFaceContextMenu() const { return m_menu; }
    QAction* fieldCopyMenuItem() const { return m_copy; }
    // The row or item the menu is opened on (none: nothing to copy).
    void setRepresentedField(std::optional<CopyableField> field);
    void updateCardFaceContextMenu();
    void copyField();

private:
    QMenu* m_menu;
    QAction* m_copy;
    std::optional<CopyableField> m_field;
};
