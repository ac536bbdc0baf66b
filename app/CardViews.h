#pragma once
#include "appkit/services/CardUiService.h"

// The card views of cardui/ as the shell's windows use them: the wallet window's card column, with
// the window's field copy menu on its items and rows, the card display options sheet and the icons'
// pictures.
class CardUi : public CardUiService {
public:
    std::unique_ptr<CardPane> makeCardPane(WalletDocument& document) override;
    void showCardOptionsPanel(QWidget& parent, WalletDatabaseFile& wallet) override;
    QImage smallIconImage(const WalletIcon& icon) override;
    QImage iconImage(const WalletIcon& icon) override;
    QImage iconSetImage(const QString& name) override;
};

// Registers the card views with the shell; the program calls it once at start.
void registerCardUi();
