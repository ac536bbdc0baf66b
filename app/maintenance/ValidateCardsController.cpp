/*
 * Validates a wallet's cards and lists the invalid ones in a window-modal dialog that deletes
 * itself when closed. The validation runs first, and its result is copied into the dialog, which
 * fills its table once and does not go back to the wallet.
 */
#include "app/maintenance/ValidateCardsController.h"
#include "appkit/Alert.h"

#include "ui_ValidateCardsController.h"
#include "walletmodel/WalletDatabaseFile.h"

void ValidateCardsController::showValidateCardsWithParent(QWidget* parent, WalletDatabaseFile& wallet)
{
    WalletError error;
    const std::optional<QList<QVariantMap>> cards = wallet.validateCards(&error);
    // No value means the validation itself failed. An empty list is a success and still opens the
    // window, with a count of 0.
    if (!cards) {
        Alert::presentError(error, parent);
        return;
    }
    auto* window = new ValidateCardsController(*cards, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->open();
}

ValidateCardsController::ValidateCardsController(const QList<QVariantMap>& invalidCards, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ValidateCardsController>()), m_invalidCards(invalidCards)
{
    m_ui->setupUi(this);
    m_ui->resultLabel->setText(tr("%1 invalid cards found.").arg(m_invalidCards.size()));
    QTableWidget* table = m_ui->cardsTableView;
    table->setRowCount(int(m_invalidCards.size()));
    // The form sets the number of columns and cellText their content, so the two must agree in
    // order. The table takes ownership of the items.
    for (int row = 0; row < m_invalidCards.size(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cellText(m_invalidCards[row], column)));
    connect(m_ui->doneButton, &QPushButton::clicked, this, &QDialog::accept);
}

ValidateCardsController::~ValidateCardsController() = default;

QString ValidateCardsController::cellText(const QVariantMap& card, int column)
{
    switch (column) {
    case 0: return card.value(QStringLiteral("CardName")).toString();
    case 1: return card.value(QStringLiteral("CategoryName")).toString();
    case 2: return card.value(QStringLiteral("CardError")).toString();
    case 3: {
        const QVariant field = card.value(QStringLiteral("InvalidField"));
        // The field number is shown in hexadecimal, padded to at least four digits: 31 becomes
        // "001f". A card without the key gets an empty cell, not "0000".
        return field.isValid() ? QStringLiteral("%1").arg(field.toUInt(), 4, 16, QLatin1Char('0')) : QString();
    }
    default: return QString();
    }
}
