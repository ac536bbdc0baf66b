#pragma once
#include <QWidget>

#include <memory>

class CardObject;

namespace Ui {
class PropertiesNoteCardPage;
}

// The note-card page of the properties window: a note card's text, stored when the view loses
// the focus and whenever the window saves what is typed.
class PropertiesNoteCardPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesNoteCardPage(QWidget* parent = nullptr);
    ~PropertiesNoteCardPage() override;

    // A note card shows its text; any other card, or none, an empty page.
    void setCard(const std::shared_ptr<CardObject>& card);
    void saveTypedText();

    Ui::PropertiesNoteCardPage& ui() const { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The note card's text field; none for other cards.
    std::shared_ptr<class CardField> noteText() const;

    std::unique_ptr<Ui::PropertiesNoteCardPage> m_ui;
    std::shared_ptr<CardObject> m_card;
};
