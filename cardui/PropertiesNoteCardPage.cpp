/*
 * Shows a note card's text in a plain text view and stores it back into the card's field. Loading
 * and saving both go through noteText(), which gives null for other cards, so their first field is
 * neither shown nor overwritten here.
 */
#include "cardui/PropertiesNoteCardPage.h"

#include "cardui/CardAppearance.h"
#include "ui_PropertiesNoteCardPage.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QEvent>

PropertiesNoteCardPage::PropertiesNoteCardPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PropertiesNoteCardPage>())
{
    m_ui->setupUi(this);
    m_ui->notecardView->installEventFilter(this);
}

PropertiesNoteCardPage::~PropertiesNoteCardPage() = default;

std::shared_ptr<CardField> PropertiesNoteCardPage::noteText() const
{
    // Other cards have no note text: their first field shares its identifier.
    return m_card && CardAppearance::isNoteCard(*m_card) ? m_card->fieldById(CardAppearance::kNoteTextFieldId)
                                                         : nullptr;
}

void PropertiesNoteCardPage::setCard(const std::shared_ptr<CardObject>& card)
{
    // m_card has to be set first, since noteText() reads it.
    m_card = card;
    const std::shared_ptr<CardField> text = noteText();
    m_ui->notecardView->setPlainText(text ? text->stringValue() : QString());
}

void PropertiesNoteCardPage::saveTypedText()
{
    const std::shared_ptr<CardField> text = noteText();
    // Only a real difference is written, so leaving the view unchanged does not touch the field.
    if (text && m_ui->notecardView->toPlainText() != text->stringValue())
        text->setObjectValue(m_ui->notecardView->toPlainText());
}

bool PropertiesNoteCardPage::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on afterwards, so the view still handles its loss of focus.
    if (watched == m_ui->notecardView && event->type() == QEvent::FocusOut)
        saveTypedText();
    return QWidget::eventFilter(watched, event);
}
