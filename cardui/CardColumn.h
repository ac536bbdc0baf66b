#pragma once
#include "appkit/services/CardUiService.h"

#include <QLabel>
#include <QPointer>

#include <memory>

class CardPreview;
class CardViewController;
class PropertiesViewController;
class QLabel;
class QWidget;
class WalletDatabaseFile;

// The card column of a wallet window: a header with the selected object's name above the card
// pane of the selected card and, in a tab beside it, the card's readable preview; it also keeps
// the window's properties window, made on first use.
class CardColumn : public QObject, public CardPane {
public:
    explicit CardColumn(WalletDatabaseFile& wallet);
    ~CardColumn() override;
    QWidget* widget() override { return m_widget; }
    void showWalletObject(WalletObject* object) override;
    void objectAppearanceChanged(uint64_t objectId) override;
    QWidget* statusBarWidget() override;
    bool canShowProperties() override { return true; }
    void togglePropertiesView() override;
    bool isPropertiesViewShowing() override;
    void closePropertiesView() override;
    bool loseFocusToSaveText() override;
    // The properties window, made on first use.
    PropertiesViewController& propertiesViewController();
    CardViewController& cardViewController() { return *m_cardViewController; }
    CardPreview* preview() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shownOnce = false;
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_title;
    QPointer<CardPreview> m_preview;
    std::unique_ptr<CardViewController> m_cardViewController;
    QPointer<PropertiesViewController> m_properties;
    std::weak_ptr<WalletObject> m_selected;
    WalletDatabaseFile& m_wallet;
};
