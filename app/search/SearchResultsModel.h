#pragma once
#include "walletmodel/CardSearch.h"

#include <QAbstractListModel>
#include <QImage>

#include <cstdint>

class WalletDatabaseFile;

// The search results as one column: each card's picture and name, with its category's name as
// the subtitle (ImageAndSubtitleDelegate). The rows are taken when the results are set, so drawing reads
// nothing from the wallet.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SearchResultsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Takes the cards (none: no search is active).
    void setResults(WalletDatabaseFile& wallet, const CardObjectList& cards);
    void clear();
    const CardObjectList& results() const { return m_cards; }
    std::shared_ptr<CardObject> cardAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString name;
        QString category;
        QImage picture;
    };
    CardObjectList m_cards;
    QList<Row> m_rows;
};
