#pragma once
#include "base/qt/ObservationToken.h"
#include "cardui/GridCellController.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CardObject;
class FieldRowTable;
class QTextEdit;
class WalletDatabaseFile;

// Splits its height between the details pane (above, starting 1 point above the middle) and the
// notes pane (below), each half the height rounded down.
class DetailsAndNotesContainerView : public QWidget {
public:
    explicit DetailsAndNotesContainerView(QWidget* parent = nullptr);
    void setPanes(QWidget* details, QWidget* notes);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_details;
    QPointer<QWidget> m_notes;
};

// The details pane: the card's filled detail fields (those the card face does not show) as rows;
// hidden for a picture card and without a card.
class DetailsViewController {
public:
    DetailsViewController(QWidget* container, FillgateService& fillgate);
    ~DetailsViewController();
    QWidget* containerView() const { return m_container; }
    FieldRowTable& detailsTableView() const { return *m_table; }
    const GridRows& tableValues() const;
    void selectCard(const std::shared_ptr<CardObject>& card);
    void refreshView();

private:
    QPointer<QWidget> m_container;
    FieldRowTable* m_table;
    FillgateService& m_fillgate;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_fieldsObservation;
};

// The notes pane: the card's notes, read-only; hidden for a note card (its text is the card) and
// without a card.
class NoteFieldViewController {
public:
    explicit NoteFieldViewController(QWidget* container);
    ~NoteFieldViewController();
    QWidget* containerView() const { return m_container; }
    QTextEdit& noteFieldTextView() const { return *m_textView; }
    void selectCard(const std::shared_ptr<CardObject>& card);
    void refreshView();

private:
    QPointer<QWidget> m_container;
    QTextEdit* m_textView;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_notesObservation;
};
