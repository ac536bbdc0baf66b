#pragma once
#include "app/SecurityManagerController.h"

#include <QObject>

#include <memory>
#include <utility>

class CardObject;
class CategoryObject;
class QSortFilterProxyModel;
class QWidget;
class WalletTreeModel;
namespace Ui {
class CardCreatedPage;
class ChooseCategoryPage;
class CreateCardPage;
class ManageCardPage;
class NoPrinterPage;
class ResetCardMainPage;
class SafeLocationPage;
class SetupCompletePage;
} // namespace Ui
template <class Form>
class SecurityFormPage;

// The security manager's reset-card pages: create the emergency password reset key card, write
// its keys down, edit where the paper copy is kept, view or delete the card.
class ResetCardFlow : public QObject {
    Q_OBJECT
public:
    using Page = SecurityManagerController::Page;

    explicit ResetCardFlow(SecurityManagerController& window);
    ~ResetCardFlow() override;

    // In the order of Page.
    QList<std::pair<Page, QWidget*>> pages() const;
    void setUpPage(Page page);

    // The manage-card page when the wallet has a card, else the first page of making one.
    void enter();
    // Back to the main page; in manage-card mode the window's run ends.
    void leave();
    // After the password was set or removed: a reset card made for the wallet's old key got new
    // keys and a new code picture; the user is told that the copy kept on paper no longer works
    // and offered to print or write down the new one. Whether the user took the offer.
    bool offerRemadeCard();

private:
    void setUpCategories();
    void addCardPicture(CardObject& card);
    void showSafeLocation(const QString& location);
    void pressedSafeLocationNextButton();
    void pressedSafeLocationBackButton();
    void pressedCreateCardNextButton();
    void pressedPrintCardButton();
    void pressedViewCardButton();
    void pressedDeleteCardButton();

    SecurityManagerController& m_window;
    std::shared_ptr<CardObject> m_resetCard;
    QString m_safeLocation;
    std::shared_ptr<CategoryObject> m_eprCategory;
    bool m_isEPRCardPresent = false;
    bool m_wasEPRCardCreated = false;
    WalletTreeModel* m_categoryTree = nullptr;
    QSortFilterProxyModel* m_categoriesOnly = nullptr;

    SecurityFormPage<Ui::ResetCardMainPage>* m_mainPage;
    SecurityFormPage<Ui::SafeLocationPage>* m_safeLocationPage;
    SecurityFormPage<Ui::ChooseCategoryPage>* m_chooseCategoryPage;
    SecurityFormPage<Ui::CreateCardPage>* m_createCardPage;
    SecurityFormPage<Ui::CardCreatedPage>* m_cardCreatedPage;
    SecurityFormPage<Ui::NoPrinterPage>* m_noPrinterPage;
    SecurityFormPage<Ui::SetupCompletePage>* m_setupCompletePage;
    SecurityFormPage<Ui::ManageCardPage>* m_manageCardPage;
};
