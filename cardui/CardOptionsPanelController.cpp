/*
 * Drives a dialog of radio groups from one table, so that an option number selects the same row in
 * kOptions and in m_buttons. Attaching a wallet registers an observer for each key and loads each
 * group from the stored value. A click goes through choose, which writes to the wallet and then
 * reads the value back into the buttons. The wallet is held as a plain pointer, so it has to
 * outlive the panel or be detached first with setWalletFile(nullptr).
 */
#include "cardui/CardOptionsPanelController.h"

#include "ui_CardOptionsPanel.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QButtonGroup>

#include <array>

namespace {

// The options in the panel's order: their key and accessors.
struct Option {
    // The observer registered on this key refreshes its group through get, so both must refer to
    // the same stored value.
    const char* key;
    uint32_t (WalletDatabaseFile::*get)();
    void (WalletDatabaseFile::*set)(uint32_t);
};

// The row order must match the rows of m_buttons: row 2 pairs the corner shape accessors with the
// corner buttons.
const std::array<Option, 6> kOptions{{
    {WalletFileKeys::GlobalCardOptionViewType, &WalletDatabaseFile::globalCardOptionViewType,
     &WalletDatabaseFile::setGlobalCardOptionViewType},
    {WalletFileKeys::GlobalCardOptionBorderShow, &WalletDatabaseFile::globalCardOptionBorderShow,
     &WalletDatabaseFile::setGlobalCardOptionBorderShow},
    {WalletFileKeys::GlobalCardOptionCornerShape, &WalletDatabaseFile::globalCardOptionCornerShape,
     &WalletDatabaseFile::setGlobalCardOptionCornerShape},
    {WalletFileKeys::GlobalCardOptionIconShow, &WalletDatabaseFile::globalCardOptionIconShow,
     &WalletDatabaseFile::setGlobalCardOptionIconShow},
    {WalletFileKeys::GlobalCardOptionGradientShow, &WalletDatabaseFile::globalCardOptionGradientShow,
     &WalletDatabaseFile::setGlobalCardOptionGradientShow},
    {WalletFileKeys::GlobalCardOptionHiddenFieldsShow, &WalletDatabaseFile::globalCardOptionHiddenFieldsShow,
     &WalletDatabaseFile::setGlobalCardOptionHiddenFieldsShow},
}};

} // namespace

CardOptionsPanelController::CardOptionsPanelController(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CardOptionsPanel>())
{
    m_ui->setupUi(this);
    setObjectName("CardOptionsPanel");
    // A button's position in its row is the number stored in the wallet. The by-card button comes
    // first, as 0, in each row, and iconHidesRadioBtn stores 2; only the hidden-fields row reaches
    // 3.
    m_buttons = {
        {m_ui->viewByCardRadioBtn, m_ui->viewCardFaceRadioBtn, m_ui->viewGridRadioBtn},
        {m_ui->borderByCardRadioBtn, m_ui->borderShowsRadioBtn, m_ui->borderHidesRadioBtn},
        {m_ui->cornerByCardRadioBtn, m_ui->cornerSquareRatioBtn, m_ui->cornerRoundRatioBtn},
        {m_ui->iconByCardRadioBtn, m_ui->iconShowsRadioBtn, m_ui->iconHidesRadioBtn},
        {m_ui->gradientByCardRadioBtn, m_ui->gradientShowsRadioBtn, m_ui->gradientHidesRadioBtn},
        {m_ui->hiddenFieldByCardRadioBtn, m_ui->hiddenFieldShowsRadioBtn, m_ui->hiddenFieldHidesRadioBtn,
         m_ui->hiddenFieldRememberedRadioBtn},
    };
    for (int option = 0; option < int(m_buttons.size()); ++option) {
        auto* group = new QButtonGroup(this);
        for (int value = 0; value < int(m_buttons[option].size()); ++value)
            group->addButton(m_buttons[option][value], value);
        // idClicked reports user clicks only, so the setChecked call in setButtons does not come
        // back here as a new choice.
        connect(group, &QButtonGroup::idClicked, this, [this, option](int value) { choose(option, value); });
    }
    connect(m_ui->doneButton, &QPushButton::clicked, this, &QDialog::accept);
}

CardOptionsPanelController::~CardOptionsPanelController() { setWalletFile(nullptr); }

CardOptionsPanelController* CardOptionsPanelController::showCardOptionsPanel(QWidget& parent,
                                                                             WalletDatabaseFile& wallet)
{
    auto* panel = new CardOptionsPanelController(&parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setWalletFile(&wallet);
    panel->open();
    return panel;
}

QRadioButton* CardOptionsPanelController::button(int option, int value) const
{
    if (option < 0 || option >= int(m_buttons.size()) || value < 0 || value >= int(m_buttons[option].size()))
        return nullptr;
    return m_buttons[option][value];
}

// Passing null only detaches: the buttons keep their last state, and choose then returns before
// writing anything.
void CardOptionsPanelController::setWalletFile(WalletDatabaseFile* wallet)
{
    m_observations.clear();
    m_wallet = wallet;
    if (!wallet)
        return;
    for (int option = 0; option < int(kOptions.size()); ++option) {
        m_observations.push_back(
            wallet->addObserver(kOptions[option].key, [this, option](KeyValueObservable&, const std::string&,
                                                                     const KeyValueChange&) { setButtons(option); }));
        setButtons(option);
    }
}

void CardOptionsPanelController::setButtons(int option)
{
    if (!m_wallet)
        return;
    const uint32_t value = (m_wallet->*kOptions[option].get)();
    // A stored value without a button changes nothing, and the group keeps its selection. For
    // example, 3 for the border finds no button because that row ends at 2.
    if (QRadioButton* on = button(option, int(value)))
        on->setChecked(true);
}

void CardOptionsPanelController::choose(int option, int value)
{
    if (!m_wallet)
        return;
    if ((m_wallet->*kOptions[option].get)() != uint32_t(value))
        (m_wallet->*kOptions[option].set)(uint32_t(value));
    // A refused write leaves the stored value: show that one.
    setButtons(option);
}
