#pragma once
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class CardPreview;
class FillgateService;
class PasswordGeneratorService;
class CardViewController;
class PropertiesViewController;
class QLabel;
class QTabWidget;
class QWidget;
class WalletDatabaseFile;
class WalletObject;

// The card column of a wallet window: a header with the selected object's name above the card
// pane of the selected card and, in a tab beside it, the card's readable preview, made only while
// that tab is shown; it also keeps the window's properties window, made on first use.
class CardColumn : public QObject {
public:
    // Log-in links go through Fillgate; the properties window generates passwords with the generator.
    CardColumn(WalletDatabaseFile& wallet, FillgateService& fillgate, PasswordGeneratorService& generator);
    ~CardColumn() override;
    QWidget* widget() { return m_widget; }
    // The tree's selection changed: the object to show, or none.
    void showWalletObject(WalletObject* object);
    // The display-type control, for the window's status bar.
    QWidget* statusBarWidget();
    // View > Properties shows or hides the properties window; the document hides it when the
    // wallet closes.
    void togglePropertiesView();
    bool isPropertiesViewShowing();
    void closePropertiesView();
    // Commits the text being typed in the properties window; false while that does not validate.
    bool loseFocusToSaveText();
    // The wallet closes: the typed text is stored when it validates, else dropped after its alert.
    void saveOrDropTypedText();
    // The properties window, made on first use.
    PropertiesViewController& propertiesViewController();
    CardViewController& cardViewController() { return *m_cardViewController; }
    CardPreview* preview() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The preview follows the selection while its tab is shown, and is empty otherwise.
    void updatePreview();

    bool m_shownOnce = false;
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_title;
    QPointer<CardPreview> m_preview;
    QPointer<QTabWidget> m_tabs;
    std::unique_ptr<CardViewController> m_cardViewController;
    QPointer<PropertiesViewController> m_properties;
    std::weak_ptr<WalletObject> m_selected;
    WalletDatabaseFile& m_wallet;
    PasswordGeneratorService& m_generator;
};
