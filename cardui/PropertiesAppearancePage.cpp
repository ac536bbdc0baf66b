/*
 * Ties the controls of a form to one card in both directions. A user's action calls a setter of
 * the card; the card's change notice then runs fill(), which loads the controls again, so the
 * actions do not update the display themselves. The m_filling flag keeps that loading from being
 * written back. The colour and icon dialogs run modally, and the page may change its card or
 * disappear meanwhile, so their code holds its own share of the card.
 */
#include "cardui/PropertiesAppearancePage.h"

#include "appkit/AppSeams.h"
#include "cardui/CardAppearance.h"
#include "cardui/IconList.h"
#include "cardui/PickIconViewController.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesAppearancePage.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"

#include <QColorDialog>
#include <QPointer>

#include <algorithm>

namespace {

void showColor(QPushButton& button, const QColor& color)
{
    // The name has the form #rrggbb, so red gives "#ff0000" and any transparency is dropped.
    button.setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

} // namespace

PropertiesAppearancePage::PropertiesAppearancePage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PropertiesAppearancePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->cardColorButton, &QPushButton::clicked, this, [this] {
        // The result is also empty when the page was destroyed during the dialog, so the change
        // that follows runs only on a living page.
        if (m_card)
            if (const std::optional<QColor> color = chooseColor(CardAppearance::cardColor(*m_card), "Card Color"))
                changeCardColor(*color);
    });
    connect(m_ui->textColorButton, &QPushButton::clicked, this, [this] {
        if (m_card)
            if (const std::optional<QColor> color = chooseColor(CardAppearance::textColor(*m_card), "Text Color"))
                changeTextColor(*color);
    });
    // Check boxes also toggle while the page shows the card: only a user's toggle writes it.
    const auto onToggle = [this](QCheckBox* box, void (CardObject::*setter)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) {
            if (m_card && !m_filling)
                (*m_card.*setter)(on);
        });
    };
    onToggle(m_ui->borderCheckBox, &CardObject::setHasBorder);
    onToggle(m_ui->iconCheckBox, &CardObject::setHasIconShowing);
    onToggle(m_ui->glossCheckBox, &CardObject::setHasEffectShowing);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the pop-ups
    // need no m_filling test.
    connect(m_ui->borderTypePopUp, &QComboBox::activated, this, [this](int item) {
        if (m_card)
            m_card->setHasRoundCorners(item == 1);
    });
    connect(m_ui->cardStylePopUp, &QComboBox::activated, this, [this](int item) {
        if (m_card)
            m_card->setHasStandardAppearance(item == 1);
    });
    connect(m_ui->pictureScalingPopUp, &QComboBox::activated, this, [this](int item) {
        // The item's position is itself the stored code, so the order of the menu must match the
        // scaling codes 0, 1 and 2.
        if (m_card)
            m_card->setDownScalingType(uint32_t(item));
    });
    // The icon control: its menu sets a built-in icon, its icon opens the picker.
    connect(m_ui->iconPopUpButton, &ImagePopUpButton::itemChosen, this, [this](int number) {
        if (m_card)
            m_card->setIcon(WalletIcon(number));
    });
    connect(m_ui->iconPopUpButton, &ImagePopUpButton::clicked, this, [this] { changeIcon(); });
}

PropertiesAppearancePage::~PropertiesAppearancePage() = default;

void PropertiesAppearancePage::setCard(const std::shared_ptr<CardObject>& card)
{
    // The old observation ends before the card is replaced, so changes to the previous card no
    // longer refill the page.
    m_cardObservation.cancel();
    m_card = card;
    if (card)
        m_cardObservation = card->addObserver(
            CardKeys::AllProps, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { fill(); });
    fill();
}

void PropertiesAppearancePage::fill()
{
    // Without a card the controls keep what they showed last; the handlers test m_card themselves
    // and write nothing.
    if (!m_card)
        return;
    // setChecked emits toggled at once, so the flag must be up before the first check box is set.
    // Otherwise showing a card would write to it, and a write that is announced would call fill()
    // again from within.
    m_filling = true;
    showColor(*m_ui->cardColorButton, CardAppearance::cardColor(*m_card));
    showColor(*m_ui->textColorButton, CardAppearance::textColor(*m_card));
    m_ui->borderCheckBox->setChecked(m_card->hasBorder());
    m_ui->borderTypePopUp->setCurrentIndex(m_card->hasRoundCorners() ? 1 : 0);
    m_ui->iconCheckBox->setChecked(m_card->hasIconShowing());
    m_ui->glossCheckBox->setChecked(m_card->hasEffectShowing());
    m_ui->cardStylePopUp->setCurrentIndex(m_card->hasStandardAppearance() ? 1 : 0);
    // A stored code above 2 is shown as the last item, so 5 selects item 2; the card keeps its own
    // value.
    m_ui->pictureScalingPopUp->setCurrentIndex(std::min<int>(int(m_card->downScalingType()), 2));
    // An emoji or icon 0 is no item of the menu: the button shows the card's own picture.
    const WalletIcon icon = m_card->icon().value_or(WalletIcon(0));
    m_ui->iconPopUpButton->setIconImage(IconList::sharedIconList().getImageForIcon(icon));
    m_ui->iconPopUpButton->selectItemWithTag(icon.iconNumber() > 0 ? icon.iconNumber() : -1);
    m_filling = false;
}

std::optional<QColor> PropertiesAppearancePage::chooseColor(const QColor& current, const char* title)
{
    // The dialog lives on the heap: the window may be gone when the modal run ends.
    QPointer<QColorDialog> dialog = new QColorDialog(current, window());
    dialog->setObjectName("colorDialog");
    dialog->setWindowTitle(PropertiesText::localized(title));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    QPointer<PropertiesAppearancePage> self(this);
    // Remembers which card the dialog was opened for. Holding a share of it also keeps its address
    // from being reused, so the comparison after the run cannot mistake a new card for this one.
    const std::shared_ptr<CardObject> card = m_card;
    const bool chosen = AppSeams::modalRunner().runModal(*dialog);
    // Must come before any member is read: closing the window destroys the page and the dialog,
    // which is its child.
    if (!self || !dialog)
        return std::nullopt;
    // The colour is read out first, because the dialog is deleted on the next line.
    const QColor color = dialog->selectedColor();
    delete dialog;
    // A colour chosen for one card never goes to the next one selected meanwhile.
    if (!chosen || !color.isValid() || m_card != card)
        return std::nullopt;
    return color;
}

// Can be called from outside as well as by the colour button, so it tests for a card itself. The
// button gets its new colour through the observation.
void PropertiesAppearancePage::changeCardColor(const QColor& color)
{
    if (m_card)
        CardAppearance::setCardColor(*m_card, color);
}

void PropertiesAppearancePage::changeTextColor(const QColor& color)
{
    if (m_card)
        CardAppearance::setTextColor(*m_card, color);
}

void PropertiesAppearancePage::changeIcon()
{
    if (!m_card)
        return;
    // The panel keeps a plain reference to the card, and setCard may drop the page's share during
    // the run, so this local share keeps the card alive. The result is not needed: the panel
    // writes the card itself.
    const std::shared_ptr<CardObject> card = m_card;
    PickIconViewController::showPickIconPanelFromView(*m_ui->iconPopUpButton, *card);
}
