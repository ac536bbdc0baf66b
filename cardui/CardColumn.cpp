/*
 * Builds the card pane, its preview tab and the title above them, and keeps them in step with the
 * tree's selection. A new selection passes through showWalletObject to the title, the card views,
 * the preview and, if it exists, the properties window. The selection is also remembered weakly,
 * so that parts shown or made later can catch up with it. Calls about the properties window either
 * make it on demand or treat its absence as nothing to do.
 */
#include "cardui/CardColumn.h"

#include "appkit/UserPreferences.h"
#include "cardui/CardAppearance.h"
#include "cardui/CardPreview.h"
#include "cardui/CardViewController.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridViewController.h"
#include "cardui/IconList.h"
#include "cardui/PropertiesViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletObject.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

CardColumn::CardColumn(WalletDatabaseFile& wallet, FillgateService& fillgate, PasswordGeneratorService& generator)
    : m_widget(new QWidget), m_cardViewController(std::make_unique<CardViewController>(wallet, fillgate)),
      m_wallet(wallet), m_generator(generator)
{
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName("cardPaneTitle");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(28);
    m_title->setStyleSheet("font-weight: bold; border-bottom: 1px solid palette(mid)");
    layout->addWidget(m_title);
    QWidget* cards = m_cardViewController->widget();
    cards->setMinimumSize(332, 360);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("cardColumnTabs");
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(cards, QObject::tr("Card"));
    m_preview = new CardPreview;
    m_tabs->addTab(m_preview, QObject::tr("Preview"));
    layout->addWidget(m_tabs, 1);
    // Connected after both tabs are added, because adding the first tab already emits
    // currentChanged.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updatePreview(); });
    m_widget->installEventFilter(this);
}

bool CardColumn::eventFilter(QObject* watched, QEvent* event)
{
    // A new wallet window shows the properties window when the user left it showing.
    if (watched == m_widget && event->type() == QEvent::Show && !m_shownOnce) {
        // Set at the first show, so hiding the window and showing it again does not bring the
        // properties window back.
        m_shownOnce = true;
        // After the document's first selection, which comes once the window is up.
        if (!UserPreferences::propertiesViewCollapsed())
            QTimer::singleShot(0, m_widget, [this] {
                if (m_selected.lock())
                    propertiesViewController().showPropertiesView();
                else
                    propertiesViewController().openPropertiesView();
            });
    }
    // The event is only watched: the base class returns false, and the widget still handles it.
    return QObject::eventFilter(watched, event);
}

CardColumn::~CardColumn()
{
    // The QPointers turn null when a Qt parent has deleted the object first, and deleting null
    // does nothing, so neither delete here can run twice on one object.
    delete m_properties.data();
    // The card views go before the widgets that hold them.
    m_cardViewController.reset();
    delete m_widget.data();
}

CardPreview* CardColumn::preview() const { return m_preview; }

void CardColumn::showWalletObject(WalletObject* object)
{
    // The title names a selected card; a category or nothing clears it.
    if (m_title)
        m_title->setText(object && object->isCard() ? object->name() : QString());
    // The display type means nothing to a category, a note card or a picture card.
    if (object) {
        // isCard() is tested first, so the cast is reached only for a card. With no object this
        // block is skipped and the control keeps its last state.
        const bool fixedView =
            !object->isCard() || CardAppearance::isNoteOrPictureCard(static_cast<const CardObject&>(*object));
        m_cardViewController->displayTypeControl()->setEnabled(!fixedView);
    }
    m_cardViewController->showWalletObject(object);
    // The weak reference does not keep a removed object alive; lock() then gives null, which
    // counts as no selection. It must be set before updatePreview, which reads it.
    m_selected = object ? object->weak_from_this() : std::weak_ptr<WalletObject>();
    updatePreview();
    // Only a window already made is told here; one made later takes its first object from
    // m_selected.
    if (m_properties) {
        m_properties->selectWalletObject(object);
        if (!object)
            m_properties->closePropertiesView();
    }
}

// Passing null empties the preview while another tab is in front. The shared pointer from lock()
// lives until the full call ends, so the raw pointer stays valid during it.
void CardColumn::updatePreview()
{
    // Making the preview's page costs more than the card face: not for every selection unseen.
    if (m_preview)
        m_preview->showWalletObject(m_tabs && m_tabs->currentWidget() == m_preview ? m_selected.lock().get() : nullptr);
}

// The parent window is looked up at first use, not in the constructor, where the column's widget
// has no parent yet and window() would return that widget itself. The new window is given the
// current selection at once.
PropertiesViewController& CardColumn::propertiesViewController()
{
    if (!m_properties) {
        m_properties = new PropertiesViewController(m_wallet, m_widget->window(), m_generator);
        m_properties->selectWalletObject(m_selected.lock().get());
    }
    return *m_properties;
}

void CardColumn::togglePropertiesView() { propertiesViewController().togglePropertiesView(); }

// Asks without making the window, unlike togglePropertiesView.
bool CardColumn::isPropertiesViewShowing() { return m_properties && m_properties->isPropertiesViewShowing(); }

void CardColumn::closePropertiesView()
{
    if (m_properties)
        m_properties->closePropertiesView();
}

// Without a properties window there is no text to commit, which counts as success.
bool CardColumn::loseFocusToSaveText() { return !m_properties || m_properties->loseFocusToSaveText(); }

void CardColumn::saveOrDropTypedText()
{
    if (m_properties)
        m_properties->saveOrDropTypedText();
}

QWidget* CardColumn::statusBarWidget() { return m_cardViewController->displayTypeControl(); }
