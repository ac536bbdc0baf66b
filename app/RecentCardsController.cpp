/*
 * Three views of the same cards are kept in step here: the stored identifiers, the rows of the
 * list and the document's selection. The stored list leads: a selected card goes into it first,
 * and the table is then rebuilt from it. Selection travels both ways between table and document,
 * so m_filling marks the changes this code makes to the table itself, which must not be taken for
 * the user's choice.
 */
#include "app/RecentCardsController.h"

#include "app/WalletDocument.h"
#include "app/WalletTreeRowPicture.h"
#include "appkit/UserPreferences.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <QListWidget>

namespace {

const QString kRecentCardsKey = QStringLiteral("RecentCards");

} // namespace

RecentCardsController::RecentCardsController(WalletDocument& document, QListWidget& table)
    : QObject(&table), m_ownerDocument(document), m_table(table)
{
    m_table.setItemDelegate(new ImageAndSubtitleDelegate(&m_table));
    m_table.setSelectionMode(QAbstractItemView::SingleSelection);
    // Choosing a row also selects a card in the document, so a chosen card can come back through
    // here and move to the top of the list.
    connect(&document, &WalletDocument::selectionChanged, this, [this] {
        WalletObject* selected = m_ownerDocument.getSelectedWalletObject();
        if (selected && selected->isCard())
            addCardToRecentCards(selected->objectid(), walletPath());
    });
    connect(&document, &WalletDocument::walletObjectsDeleted, this, &RecentCardsController::reloadRecentCards);
    connect(&m_table, &QListWidget::itemSelectionChanged, this, &RecentCardsController::tableSelectionChanged);
    verifyRecentCardsExist();
    fillTable();
}

RecentCardsController::~RecentCardsController() { UserPreferences::synchronize(); }

QString RecentCardsController::walletPath() const { return m_ownerDocument.fileURL().toLocalFile(); }

QList<uint64_t> RecentCardsController::recentCards(const QString& walletPath)
{
    QList<uint64_t> cards;
    // A missing key or an unknown wallet path turns into an empty map or list, so a wallet seen
    // for the first time simply has no cards.
    for (const QVariant& id : UserPreferences::value(kRecentCardsKey).toMap().value(walletPath).toList())
        cards << id.toULongLong();
    return cards;
}

void RecentCardsController::storeRecentCards(const QString& walletPath, const QList<uint64_t>& cards)
{
    // The preference holds the lists of all wallets in one map, so the whole map is read and one
    // entry replaced; writing only this wallet's list would lose the others.
    QVariantMap all = UserPreferences::value(kRecentCardsKey).toMap();
    QVariantList ids;
    for (uint64_t id : cards)
        ids << QVariant::fromValue<qulonglong>(id);
    all.insert(walletPath, ids);
    UserPreferences::setValue(kRecentCardsKey, all);
}

void RecentCardsController::addCardToRecentCards(uint64_t cardId, const QString& walletPath)
{
    if (cardId == 0 || walletPath.isEmpty())
        return;
    QList<uint64_t> cards = recentCards(walletPath);
    // Removing before prepending moves a known card to the front instead of listing it twice: 7,
    // 4, 9 becomes 9, 7, 4 when 9 is selected.
    cards.removeAll(cardId);
    cards.prepend(cardId);
    if (cards.size() > kMaximumCards)
        cards.removeLast();
    storeRecentCards(walletPath, cards);
    fillTable();
    // fillTable has just cleared the flag, so it is raised again; otherwise marking the top row
    // would select its card in the document once more.
    m_filling = true;
    m_table.setCurrentRow(0);
    m_filling = false;
}

void RecentCardsController::verifyRecentCardsExist()
{
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    // A closed wallet cannot say which cards exist, so its stored list is left as it is.
    if (!wallet.isOpen())
        return;
    QList<uint64_t> cards = recentCards(walletPath());
    const qsizetype before = cards.size();
    cards.removeIf([&wallet](uint64_t id) { return !wallet.doesCardWithIdExist(id); });
    if (cards.size() != before)
        storeRecentCards(walletPath(), cards);
}

void RecentCardsController::reloadRecentCards()
{
    verifyRecentCardsExist();
    fillTable();
}

bool RecentCardsController::selectFirstRecentCardThatExists()
{
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    // The loop walks its own copy of the list, so a selection that reorders the stored one does
    // not disturb it.
    for (uint64_t id : recentCards(walletPath())) {
        if (!wallet.doesCardWithIdExist(id))
            continue;
        const std::shared_ptr<WalletObject> card = wallet.objectWithID(id);
        if (card && m_ownerDocument.selectWalletObject(card.get()))
            return true;
    }
    return false;
}

void RecentCardsController::fillTable()
{
    m_filling = true;
    m_table.clear();
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    for (uint64_t id : recentCards(walletPath())) {
        auto* row = new QListWidgetItem(&m_table);
        row->setData(CardIdRole, QVariant::fromValue<qulonglong>(id));
        // With the wallet closed, a row still carries its identifier but no name or picture.
        if (!wallet.isOpen())
            continue;
        const std::shared_ptr<WalletObject> card = wallet.objectWithID(id);
        row->setText(card ? card->name() : QString());
        if (card)
            row->setData(Qt::DecorationRole, walletTreeRowPicture(*card, RowPictureSize::Large));
        if (WalletObject* parent = card ? wallet.parentOf(*card) : nullptr)
            row->setData(ImageAndSubtitleDelegate::subtitleRole, parent->name());
    }
    m_filling = false;
}

void RecentCardsController::tableSelectionChanged()
{
    QListWidgetItem* row = m_table.currentItem();
    if (m_filling || !row || !row->isSelected())
        return;
    // The identifier is read before selecting, because selecting may refill the table and delete
    // the row; row must not be used after that call.
    const std::shared_ptr<WalletObject> card =
        m_ownerDocument.walletFile().objectWithID(row->data(CardIdRole).toULongLong());
    if (card)
        m_ownerDocument.selectWalletObject(card.get());
}
