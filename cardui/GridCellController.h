#pragma once
#include "cardui/FieldCopyMenu.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CardField;
class CardObject;
class FillgateService;
class TextMeasurer;

// One row of the grid or the details list: its name and value texts, its size in a table of a
// given width, and what a click on it does.
class GridCellController {
public:
    explicit GridCellController(std::shared_ptr<CardObject> card) : m_card(std::move(card)) {}
    virtual ~GridCellController() = default;

    virtual QString name() const { return {}; }
    virtual QString value() const { return {}; }
    virtual bool hasLinkedValue() const { return false; }
    // True when the rows must be drawn again.
    virtual bool handleClick() { return false; }
    virtual bool isHeader() const { return false; }
    virtual bool isHiddenField() const { return false; }
    virtual QString imageName() const { return {}; }
    virtual std::shared_ptr<CardField> field() const { return nullptr; }
    // What the row's copy menu offers; none for a header.
    virtual std::optional<CopyableField> copyableField() const { return std::nullopt; }
    bool isCreditCardNumber() const;
    const std::shared_ptr<CardObject>& card() const { return m_card; }

    // The texts' font: the 13-point application font.
    static QFont textFont();
    // For a table of width W, with w = W + 3: the name column is w × 59 / 154 wide.
    static qreal nameColumnWidth(qreal tableWidth);
    static qreal nameWrapWidth(qreal tableWidth);
    // The value's wrap width: after the name column, or the whole row less 15 without a name.
    static qreal valueWrapWidth(qreal tableWidth, bool hasName);
    QSizeF nameFieldSize(qreal tableWidth, const TextMeasurer& measurer) const;
    QSizeF valueFieldSize(qreal tableWidth, const TextMeasurer& measurer) const;
    // The taller of the two.
    qreal rowHeight(qreal tableWidth, const TextMeasurer& measurer) const;

private:
    std::shared_ptr<CardObject> m_card;
};

// A field of any type but Hidden and Fillgate Password; a linked value opens on a click (a log-in
// link through Fillgate).
class GridFieldController : public GridCellController {
public:
    GridFieldController(std::shared_ptr<CardObject> card, std::shared_ptr<CardField> field, FillgateService& fillgate);
    QString name() const override;
    QString value() const override;
    bool hasLinkedValue() const override;
    bool handleClick() override;
    std::shared_ptr<CardField> field() const override { return m_field; }
    std::optional<CopyableField> copyableField() const override;

protected:
    std::shared_ptr<CardField> m_field;
    FillgateService& m_fillgate;
};

// A Hidden or Fillgate Password field: masked until a click shows it, a second click masks it.
class GridHiddenFieldController : public GridFieldController {
public:
    GridHiddenFieldController(std::shared_ptr<CardObject> card, std::shared_ptr<CardField> field,
                              FillgateService& fillgate);
    QString name() const override;
    QString value() const override;
    bool handleClick() override;
    bool isHiddenField() const override { return true; }
    // Named by the field's label and copying its real value, never the mask.
    std::optional<CopyableField> copyableField() const override;
    bool hideValue() const { return m_hideValue; }

private:
    bool m_hideValue;
};

// The card's notes as they were when the row was made.
class GridNotesController : public GridCellController {
public:
    explicit GridNotesController(std::shared_ptr<CardObject> card);
    QString value() const override { return m_notesText; }
    std::optional<CopyableField> copyableField() const override;

private:
    QString m_notesText;
};

// A section title with an optional picture.
class GridSectionHeaderController : public GridCellController {
public:
    GridSectionHeaderController(std::shared_ptr<CardObject> card, QString title, QString imageName)
        : GridCellController(std::move(card)), m_title(std::move(title)), m_imageName(std::move(imageName))
    {}
    QString name() const override { return m_title; }
    bool isHeader() const override { return true; }
    QString imageName() const override { return m_imageName; }

private:
    QString m_title;
    QString m_imageName;
};

using GridRows = std::vector<std::shared_ptr<GridCellController>>;

// One row per field, in order: Hidden and Fillgate Password fields masked, the others plain.
GridRows cellControllerListForFields(const std::shared_ptr<CardObject>& card,
                                     const QList<std::shared_ptr<CardField>>& fields, FillgateService& fillgate);
