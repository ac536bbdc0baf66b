#pragma once
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;
class WalletDatabaseFile;
class WalletDocument;
class WalletIcon;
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
    // A control for the window's status bar (the display-type control); none by default.
    virtual QWidget* statusBarWidget() { return nullptr; }
    // The properties window of the selected object: View > Properties shows or hides it; the
    // document hides it when the wallet closes.
    virtual bool canShowProperties() { return false; }
    virtual void togglePropertiesView() {}
    virtual bool isPropertiesViewShowing() { return false; }
    virtual void closePropertiesView() {}
    // Commits the text being typed in it; false while that does not validate.
    virtual bool loseFocusToSaveText() { return true; }
};

// The parts of the card views the shell uses.
class CardUiService {
public:
    virtual ~CardUiService() = default;
    virtual std::unique_ptr<CardPane> makeCardPane(WalletDocument& document) = 0;
    // The wallet's card display options as a sheet of the window; nothing by default.
    virtual void showCardOptionsPanel(QWidget& parent, WalletDatabaseFile& wallet)
    {
        (void)parent;
        (void)wallet;
    }
    // The icon's 16 × 16 picture; none when it has none.
    virtual QImage smallIconImage(const WalletIcon& icon)
    {
        (void)icon;
        return {};
    }
    // The icon's 32 × 32 picture; none when it has none.
    virtual QImage iconImage(const WalletIcon& icon)
    {
        (void)icon;
        return {};
    }
    // A picture of the icon set by file name ("ShortcutOverlay16.png"); none when missing.
    virtual QImage iconSetImage(const QString& name)
    {
        (void)name;
        return {};
    }
};
