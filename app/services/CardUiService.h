#pragma once
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;
class WalletDocument;
class WalletObject;

// The card column of a wallet window, which the card views fill.
class CardPane {
public:
    virtual ~CardPane() = default;
    virtual QWidget* widget() = 0;
    // The tree's selection changed: the object to show, or none.
    virtual void showWalletObject(WalletObject* object) = 0;
    // The model says the object's appearance changed.
    virtual void objectAppearanceChanged(uint64_t objectId) { (void)objectId; }
};

// The parts of the card views the shell uses.
class CardUiService {
public:
    virtual ~CardUiService() = default;
    virtual std::unique_ptr<CardPane> makeCardPane(WalletDocument& document) = 0;
};
