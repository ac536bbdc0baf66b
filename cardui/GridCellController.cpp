/*
 * Turns a card's fields and notes into rows that a table can measure, draw and click.
 * cellControllerListForFields picks a plain or a masked row for each field, and the table then
 * asks a row for its texts through virtual calls, so the shared size code measures what the row
 * currently shows. A click either opens a link, which leaves the rows as they are, or flips a
 * mask, which returns true to have them drawn again.
 */
#include "cardui/GridCellController.h"

#include "appkit/widgets/TextMeasurer.h"
#include "cardui/CardFieldLinks.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cmath>

namespace {

constexpr uint32_t kHiddenType = 1;
constexpr uint32_t kFillgatePasswordType = 9;

// An empty text is measured as one space, so an empty row keeps a line's height.
QString measured(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

} // namespace

// Rows without a field of their own, such as headers and notes, get a null field() from the base
// class and so answer false.
bool GridCellController::isCreditCardNumber() const
{
    const std::shared_ptr<CardField> own = field();
    return own && own->isCreditCardNumber();
}

QFont GridCellController::textFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    return font;
}

// For a table 305 wide, w is 308 and the name column is 308 × 59 / 154 = 118. The name then wraps
// at 108, and the value at 308 - 118 - 10 = 180, or at 293 when there is no name.
qreal GridCellController::nameColumnWidth(qreal tableWidth) { return (tableWidth + 3) * 59 / 154; }

qreal GridCellController::nameWrapWidth(qreal tableWidth) { return std::trunc(nameColumnWidth(tableWidth)) - 10; }

qreal GridCellController::valueWrapWidth(qreal tableWidth, bool hasName)
{
    const qreal w = tableWidth + 3;
    return hasName ? std::trunc(w - nameColumnWidth(tableWidth)) - 10 : std::trunc(w - 10) - 5;
}

QSizeF GridCellController::nameFieldSize(qreal tableWidth, const TextMeasurer& measurer) const
{
    return measurer.blockSize(measured(name()), textFont(), nameWrapWidth(tableWidth));
}

QSizeF GridCellController::valueFieldSize(qreal tableWidth, const TextMeasurer& measurer) const
{
    // The name decides the width here: a row with an empty name lets its value wrap across the
    // whole row. A hidden field's name always has at least a space, so its value stays in the
    // value column.
    return measurer.blockSize(measured(value()), textFont(), valueWrapWidth(tableWidth, !name().isEmpty()));
}

qreal GridCellController::rowHeight(qreal tableWidth, const TextMeasurer& measurer) const
{
    return std::max(nameFieldSize(tableWidth, measurer).height(), valueFieldSize(tableWidth, measurer).height());
}

GridFieldController::GridFieldController(std::shared_ptr<CardObject> card, std::shared_ptr<CardField> field,
                                         FillgateService& fillgate)
    : GridCellController(std::move(card)), m_field(std::move(field)), m_fillgate(fillgate)
{}

QString GridFieldController::name() const { return m_field->name(); }

QString GridFieldController::value() const { return m_field->stringValue(); }

bool GridFieldController::hasLinkedValue() const { return CardFieldLinks::isLinkedField(*m_field); }

bool GridFieldController::handleClick()
{
    if (hasLinkedValue())
        CardFieldLinks::launchFieldLink(*m_field, m_fillgate);
    // Opening a link changes no text in the row, so nothing needs drawing again.
    return false;
}

std::optional<CopyableField> GridFieldController::copyableField() const
{
    return CopyableField{CopyableField::Kind::Field, name(), value(), isCreditCardNumber()};
}

// The card is copied into the base, not moved: the base is built first, and m_hideValue still
// reads the card after it.
GridHiddenFieldController::GridHiddenFieldController(std::shared_ptr<CardObject> card, std::shared_ptr<CardField> field,
                                                     FillgateService& fillgate)
    : GridFieldController(card, std::move(field), fillgate), m_hideValue(!card->hasHiddenFieldShowing())
{}

QString GridHiddenFieldController::name() const
{
    const QString fieldName = m_field->name().isEmpty() ? QStringLiteral(" ") : m_field->name();
    return (m_hideValue ? QCoreApplication::translate("GridHiddenFieldController", "Show ")
                        : QCoreApplication::translate("GridHiddenFieldController", "Hide ")) +
           fieldName;
}

QString GridHiddenFieldController::value() const
{
    // The mask has the same four characters whatever the value's length, and the row is measured
    // with the mask while it is hidden.
    return m_hideValue ? QStringLiteral("****") : m_field->stringValue();
}

bool GridHiddenFieldController::handleClick()
{
    // The switch belongs to this row object alone and is not written to the card, so rows made
    // anew start from the card's setting again.
    m_hideValue = !m_hideValue;
    return true;
}

std::optional<CopyableField> GridHiddenFieldController::copyableField() const
{
    // The label is used because name() carries the "Show " or "Hide " prefix meant for the screen.
    return CopyableField{CopyableField::Kind::Field, m_field->label(), m_field->stringValue(), isCreditCardNumber(),
                         true};
}

GridNotesController::GridNotesController(std::shared_ptr<CardObject> card)
    : GridCellController(card), m_notesText(card->notes())
{}

std::optional<CopyableField> GridNotesController::copyableField() const
{
    return CopyableField{CopyableField::Kind::Notes, {}, m_notesText, false};
}

GridRows cellControllerListForFields(const std::shared_ptr<CardObject>& card,
                                     const QList<std::shared_ptr<CardField>>& fields, FillgateService& fillgate)
{
    GridRows rows;
    for (const std::shared_ptr<CardField>& field : fields) {
        if (field->type() == kHiddenType || field->type() == kFillgatePasswordType)
            rows.push_back(std::make_shared<GridHiddenFieldController>(card, field, fillgate));
        else
            rows.push_back(std::make_shared<GridFieldController>(card, field, fillgate));
    }
    return rows;
}
