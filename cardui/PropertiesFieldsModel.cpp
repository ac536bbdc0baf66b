/*
 * Serves a card's field list to the views as three columns and writes edited values back into the
 * fields. Only the row count is stored; cell contents are read from the live list through
 * fieldAt() each time. setCard() resets the table and then subscribes to the card's field list,
 * whose changes run reload(). An edit travels through setData(), which has PropertiesFieldValues
 * check the text before the field is touched.
 */
#include "cardui/PropertiesFieldsModel.h"

#include "cardui/PropertiesFieldValues.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr uint32_t kHiddenType = 1;
constexpr uint32_t kFillgateUsernameType = 8;
constexpr uint32_t kFillgatePasswordType = 9;

} // namespace

void PropertiesFieldsModel::setCard(const std::shared_ptr<CardObject>& card)
{
    // The old observation ends before m_card changes and the new one starts after the reset, so
    // reload() does not run halfway through the switch.
    beginResetModel();
    m_fieldsObservation.cancel();
    m_card = card;
    CardFieldList* fields = card ? card->fieldList() : nullptr;
    m_rows = fields ? int(fields->size()) : 0;
    endResetModel();
    if (card)
        m_fieldsObservation = card->addObserver(
            CardKeys::FieldList, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { reload(); });
}

std::shared_ptr<CardField> PropertiesFieldsModel::fieldAt(int row) const
{
    CardFieldList* fields = m_card ? m_card->fieldList() : nullptr;
    // The check is against the live list, not m_rows, so an outdated index or the page's -1 for
    // "no selection" gives null.
    if (!fields || row < 0 || row >= fields->size())
        return nullptr;
    return fields->at(row);
}

QString PropertiesFieldsModel::iconNameForField(const CardField& field)
{
    const uint32_t type = field.type();
    // Without a pick list these types fall through to the empty name.
    if ((type == 0 || type == 5 || type == 6) && !field.fieldDefinition()["Values"].toArray().isEmpty())
        return QStringLiteral("values");
    if (type == kHiddenType || type == kFillgatePasswordType)
        return QStringLiteral("key");
    if (type == kFillgateUsernameType)
        return QStringLiteral("User");
    if (type == PropertiesFieldValues::kDateType)
        return QStringLiteral("calendar");
    return {};
}

int PropertiesFieldsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int PropertiesFieldsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant PropertiesFieldsModel::data(const QModelIndex& index, int role) const
{
    const std::shared_ptr<CardField> field = fieldAt(index.row());
    if (!field)
        return {};
    switch (index.column()) {
    case NameColumn: return role == Qt::DisplayRole ? QVariant(field->name()) : QVariant();
    case ValueColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(field->stringValue()) : QVariant();
    case IconColumn:
        // Qt::UserRole returns the bare name, which the page's click handler uses to choose the
        // helper.
        if (role == Qt::DecorationRole) {
            const QString name = iconNameForField(*field);
            return name.isEmpty() ? QVariant() : QVariant(QImage(":/bundle/" + name + ".png"));
        }
        if (role == Qt::UserRole)
            return iconNameForField(*field);
        return {};
    default: return {};
    }
}

bool PropertiesFieldsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const std::shared_ptr<CardField> field = fieldAt(index.row());
    if (!field || index.column() != ValueColumn || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    if (!PropertiesFieldValues::isValidValue(field->type(), text))
        return false;
    // Ending an edit without a change succeeds without writing to the field.
    if (text == field->stringValue())
        return true;
    if (field->type() == PropertiesFieldValues::kDateType) {
        // Empty text passes isValidValue() but parses to no date, so clearing a date cell stores a
        // null QDateTime.
        const std::optional<QDateTime> date = PropertiesFieldValues::parseDate(text);
        field->setObjectValue(date ? QVariant(*date) : QVariant(QDateTime()));
    } else {
        field->setObjectValue(text);
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PropertiesFieldsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == ValueColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void PropertiesFieldsModel::reload()
{
    CardFieldList* fields = m_card ? m_card->fieldList() : nullptr;
    const int rows = fields ? int(fields->size()) : 0;
    // A reset drops the views' selection and editors, so it is kept for a changed count, such as 5
    // rows becoming 6. With the same count a repaint of all three columns is enough.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (m_rows > 0) {
        emit dataChanged(index(0, 0), index(m_rows - 1, 2));
    }
}
