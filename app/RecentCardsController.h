#pragma once
#include <QObject>
#include <QString>

#include <cstdint>

class QListWidget;
class WalletDocument;

// The cards last looked at in one wallet, newest first, at most ten: kept under "RecentCards"
// (wallet path → card identifiers) in the settings store at every change, which reaches the file
// after a pause or when the window closes, never on the selection itself. Shown in a list beside
// the tree. Selecting a card in the tree records it; choosing a row selects its card in the tree.
class RecentCardsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximumCards = 10;
    static constexpr int CardIdRole = Qt::UserRole + 2;

    RecentCardsController(WalletDocument& document, QListWidget& table);
    ~RecentCardsController() override;

    // The stored list of a wallet, newest first.
    static QList<uint64_t> recentCards(const QString& walletPath);
    void addCardToRecentCards(uint64_t cardId, const QString& walletPath);
    // Drops the cards the wallet no longer has; writes only when one went.
    void verifyRecentCardsExist();
    void reloadRecentCards();
    // Selects in the tree the newest listed card that is still there; false when none is.
    bool selectFirstRecentCardThatExists();

private:
    QString walletPath() const;
    static void storeRecentCards(const QString& walletPath, const QList<uint64_t>& cards);
    void fillTable();
    void tableSelectionChanged();

    WalletDocument& m_ownerDocument;
    QListWidget& m_table;
    bool m_filling = false;
};
