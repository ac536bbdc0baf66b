#pragma once
#include "base/qt/ObservationToken.h"

#include <QAbstractTableModel>

#include <memory>

class CardField;
class CardObject;

// The card's fields as the properties editor's table: the name, the value (editable; a date
// field's as its short date) and the icon of the field's helper (pick list, password, user name,
// date). Follows the card's field list.
class PropertiesFieldsModel : public QAbstractTableModel {
public:
    enum Column { NameColumn = 0, ValueColumn = 1, IconColumn = 2 };

    using QAbstractTableModel::QAbstractTableModel;
    void setCard(const std::shared_ptr<CardObject>& card);
    const std::shared_ptr<CardObject>& card() const { return m_card; }
    std::shared_ptr<CardField> fieldAt(int row) const;
    // "values", "key", "User", "calendar" or empty: the helper of the field's type.
    static QString iconNameForField(const CardField& field);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every row again (the values, or the types, changed).
    void reload();

private:
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_fieldsObservation;
    int m_rows = 0;
};
