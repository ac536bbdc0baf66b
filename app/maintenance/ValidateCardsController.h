#pragma once
#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <memory>

class WalletDatabaseFile;

namespace Ui {
class ValidateCardsController;
}

// The cards of a wallet that fail the card check: name, category, error text and the faulty
// field as four lower-case hexadecimal digits. Shown as a sheet of the wallet window.
class ValidateCardsController : public QDialog {
    Q_OBJECT
public:
    // Runs the check; shows the list, or the error on the parent and nothing else.
    static void showValidateCardsWithParent(QWidget* parent, WalletDatabaseFile& wallet);

    ValidateCardsController(const QList<QVariantMap>& invalidCards, QWidget* parent);
    ~ValidateCardsController() override;
    const QList<QVariantMap>& invalidCards() const { return m_invalidCards; }

    // The text of one cell, by column.
    static QString cellText(const QVariantMap& card, int column);

private:
    std::unique_ptr<Ui::ValidateCardsController> m_ui;
    QList<QVariantMap> m_invalidCards;
};
