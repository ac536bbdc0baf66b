#pragma once
#include "base/qt/ObservationToken.h"

#include <QDialog>

#include <memory>
#include <vector>

class QRadioButton;
class WalletDatabaseFile;

namespace Ui {
class CardOptionsPanel;
}

// The sheet of a wallet's six card display options (view, border, corners, icon, gradient,
// hidden fields), one radio group each, a button's value its tag. A click writes the option at
// once (an unchanged value writes nothing); the groups follow every change of the stored values,
// from here or elsewhere. Done closes it.
class CardOptionsPanelController : public QDialog {
public:
    explicit CardOptionsPanelController(QWidget* parent = nullptr);
    ~CardOptionsPanelController() override;

    // Opens a new panel on the wallet as a window-modal sheet of the parent; it deletes itself
    // when it closes.
    static CardOptionsPanelController* showCardOptionsPanel(QWidget& parent, WalletDatabaseFile& wallet);

    void setWalletFile(WalletDatabaseFile* wallet);
    WalletDatabaseFile* walletFile() const { return m_wallet; }
    // The button of that option's value, by the option's index (0 view … 5 hidden fields).
    QRadioButton* button(int option, int value) const;

private:
    void setButtons(int option);
    void choose(int option, int value);

    std::unique_ptr<Ui::CardOptionsPanel> m_ui;
    WalletDatabaseFile* m_wallet = nullptr;
    std::vector<std::vector<QRadioButton*>> m_buttons;
    std::vector<ObservationToken> m_observations;
};
