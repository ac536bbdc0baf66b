/*
 * Edits the one object selected in the wallet: a name pane for whatever is selected, and five
 * segments that choose a card's page. A new selection swaps the shared m_object, hands the card to
 * the pages through showObject and then picks a tab that suits it. Selecting another object,
 * clicking a segment, hiding and closing all run loseFocusToSaveText first, which reports false
 * while something typed does not validate. Frame, size and collapsed state go through the user
 * preferences, so they outlast the window.
 */
#include "cardui/PropertiesViewController.h"

#include "appkit/UserPreferences.h"
#include "cardui/CardAppearance.h"
#include "cardui/PropertiesAppearancePage.h"
#include "cardui/PropertiesAttachmentPage.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesNoteCardPage.h"
#include "cardui/PropertiesPicturePage.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesView.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>

using PropertiesText::localized;

namespace {

const QString kFrameKey = QStringLiteral("PropertiesView");
const QString kPaneSizeKey = QStringLiteral("PropertiesViewPaneSize");

QSize sizeFromString(const QString& text)
{
    // "{320, 480}" gives 320 by 480. Text without exactly one comma gives an invalid size, and a
    // part that is no number counts as 0, so callers must also test for an empty size.
    const QStringList parts = QString(text).remove('{').remove('}').split(',');
    return parts.size() == 2 ? QSize(parts[0].trimmed().toInt(), parts[1].trimmed().toInt()) : QSize();
}

} // namespace

PropertiesViewController::PropertiesViewController(WalletDatabaseFile& wallet, QWidget* walletWindow,
                                                   PasswordGeneratorService& generator)
    : QWidget(walletWindow, Qt::Tool), m_wallet(wallet), m_walletWindow(walletWindow),
      m_ui(std::make_unique<Ui::PropertiesView>())
{
    // Must come first: it creates the tab view and the buttons used below.
    m_ui->setupUi(this);
    // The first page, made here because it is handed the generator.
    m_fieldsPage = new PropertiesFieldsPage(generator, m_ui->editTabView);
    m_fieldsPage->setObjectName("fieldsPage");
    // Inserting at 0 moves the form's own pages up by one, which brings their indices in line with
    // the Tab values.
    m_ui->editTabView->insertWidget(0, m_fieldsPage);
    // An insertion before the current page leaves that page current, so the new first one is
    // chosen explicitly.
    m_ui->editTabView->setCurrentIndex(0);
    setObjectName("propertiesWindow");
    setWindowTitle(localized("Properties"));
    QFont header = m_ui->propertiesHeader->font();
    header.setBold(true);
    m_ui->propertiesHeader->setFont(header);

    // Each button's id is its tab index, so a click's id can be used directly as the segment.
    auto* segments = new QButtonGroup(this);
    const QList<QToolButton*> buttons{m_ui->segment0, m_ui->segment1, m_ui->segment2, m_ui->segment3, m_ui->segment4};
    for (int i = 0; i < buttons.size(); ++i)
        segments->addButton(buttons[i], i);
    segments->setExclusive(true);
    m_ui->segment0->setChecked(true);
    // idClicked reports user clicks only; setChecked in checkSegment does not come back here.
    connect(segments, &QButtonGroup::idClicked, this, [this](int segment) { selectEditViewControl(segment); });
    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        connect(name, &QLineEdit::returnPressed, this, [this, name] { commitName(*name); });
    // Starts with the card pages disabled and without a card.
    selectWalletObject(nullptr);
}

// Defined here because destroying m_ui needs the complete type from the generated header.
PropertiesViewController::~PropertiesViewController() = default;

PropertiesFieldsPage& PropertiesViewController::fieldsPage() const { return *m_fieldsPage; }
PropertiesAppearancePage& PropertiesViewController::appearancePage() const { return *m_ui->appearancePage; }
PropertiesPicturePage& PropertiesViewController::picturePage() const { return *m_ui->backgroundPage; }
PropertiesAttachmentPage& PropertiesViewController::attachmentPage() const { return *m_ui->attachmentPage; }
PropertiesNoteCardPage& PropertiesViewController::noteCardPage() const { return *m_ui->noteCardPage; }

WalletObject* PropertiesViewController::selectedObject() const { return m_object.get(); }

// The static cast rests on isCard(); a category or no selection gives null.
std::shared_ptr<CardObject> PropertiesViewController::selectedCard() const
{
    return m_object && m_object->isCard() ? std::static_pointer_cast<CardObject>(m_object) : nullptr;
}

// Selecting the object already shown skips the save and refreshes the views from the model.
void PropertiesViewController::selectWalletObject(WalletObject* object)
{
    // What was typed for the object shown so far is kept before the views change.
    if (m_object && (!object || object != m_object.get()))
        loseFocusToSaveText();
    // Shares ownership, so the object lives on while it is shown. It must already be held by a
    // shared_ptr, or shared_from_this throws.
    m_object = object ? object->shared_from_this() : nullptr;
    const std::shared_ptr<CardObject> card = selectedCard();
    if (card) {
        const bool shortcut = card->isShortcut();
        m_ui->namePane->setCurrentWidget(shortcut ? m_ui->shortcutNamePage : m_ui->cardNamePage);
        (shortcut ? m_ui->shortcutNameTextField : m_ui->cardNameTextField)->setText(card->name());
        const bool note = CardAppearance::isNoteCard(*card);
        const bool picture = card->cardType() == kPictureCardType;
        // A picture card offers no fields segment; a note card offers neither the background nor
        // the fifth segment.
        m_ui->segment0->setEnabled(!picture);
        m_ui->segment2->setEnabled(!note);
        m_ui->segment4->setEnabled(!note);
        showObject();
        // The note tab has no button of its own and counts as segment 0. Going from a note card to
        // an ordinary card thus lands on the fields.
        int segment = currentTab() == NoteCardTab ? 0 : currentTab();
        // A hidden window keeps its tab, because showEditTabAtIndex would open it.
        if (isPropertiesViewShowing()) {
            // The tab left from the previous card may be disabled for this one. A note card met on
            // tab 2 goes to segment 0 and so to the note tab; a picture card met on tab 0 goes to
            // tab 2.
            if (note && (segment == 2 || segment == 4))
                segment = 0;
            if (picture && segment == 0)
                segment = 2;
            showEditTabAtIndex(segment == 0 && note ? int(NoteCardTab) : segment);
        }
        return;
    }
    // What is not a card here is a category. With nothing selected the name pane stays as it was.
    if (m_object) {
        m_ui->namePane->setCurrentWidget(m_ui->categoryNamePage);
        m_ui->categoryNameTextField->setText(m_object->name());
    }
    showObject();
}

void PropertiesViewController::showObject()
{
    // A category has a name only.
    const std::shared_ptr<CardObject> card = selectedCard();
    for (QWidget* page : {static_cast<QWidget*>(m_fieldsPage), static_cast<QWidget*>(m_ui->appearancePage),
                          static_cast<QWidget*>(m_ui->backgroundPage), static_cast<QWidget*>(m_ui->attachmentPage)})
        page->setEnabled(card != nullptr);
    // Null is handed on too when no card is selected.
    m_fieldsPage->setCard(card);
    m_ui->appearancePage->setCard(card);
    m_ui->backgroundPage->setCard(card);
    m_ui->attachmentPage->setCard(card);
    m_ui->noteCardPage->setCard(card);
}

int PropertiesViewController::currentTab() const { return m_ui->editTabView->currentIndex(); }

void PropertiesViewController::showPropertiesView()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    // With nothing selected the window stays closed.
    if (!m_object)
        return;
    // A category has no tab of its own, so the window opens on the tab last current.
    if (!card)
        openPropertiesView();
    else if (CardAppearance::isNoteCard(*card))
        showEditTabAtIndex(NoteCardTab);
    else if (card->cardType() == kPictureCardType)
        showEditTabAtIndex(BackgroundTab);
    else
        showEditTabAtIndex(FieldsTab);
}

// Takes a tab from 0 to 5. The note tab, 5, lies past the five buttons and is mapped to the first.
void PropertiesViewController::checkSegment(int tab)
{
    const QList<QToolButton*> buttons{m_ui->segment0, m_ui->segment1, m_ui->segment2, m_ui->segment3, m_ui->segment4};
    buttons[tab == NoteCardTab ? 0 : tab]->setChecked(true);
}

void PropertiesViewController::selectEditViewControl(int segment)
{
    // The click has already checked the new button, so a refused save has to undo that.
    if (!loseFocusToSaveText()) {
        // The segment goes back to the tab still shown.
        checkSegment(currentTab());
        return;
    }
    const std::shared_ptr<CardObject> card = selectedCard();
    showEditTabAtIndex(segment == 0 && card && CardAppearance::isNoteCard(*card) ? int(NoteCardTab) : segment);
}

// Tab and segment are set before the window opens, so it appears on the right page; editing of the
// fields starts after that.
void PropertiesViewController::showEditTabAtIndex(int tab)
{
    m_ui->editTabView->setCurrentIndex(tab);
    checkSegment(tab);
    if (!isPropertiesViewShowing())
        openPropertiesView();
    if (tab == FieldsTab)
        m_fieldsPage->beginEditing();
}

// Saves in a fixed order: fields page, name, note text. A refusal returns at once, so the steps
// after it do not run in that pass.
bool PropertiesViewController::loseFocusToSaveText()
{
    if (!m_fieldsPage->saveTypedText())
        return false;
    // Only the name field with the focus is looked at, and an unchanged name is left alone, so
    // that it makes no undo step.
    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        if (name->hasFocus() && m_object && name->text() != m_object->name()) {
            if (!nameShouldEndEditing(name->text()))
                return false;
            m_object->setName(name->text());
        }
    m_ui->noteCardPage->saveTypedText();
    return true;
}

// The first pass may stop at a value that does not validate. Once that value is replaced by the
// stored one, the second pass can get past it and reach the note text.
void PropertiesViewController::saveOrDropTypedText()
{
    if (loseFocusToSaveText())
        return;
    // What does not validate goes; the rest (the notes, a note card's text) is stored.
    m_fieldsPage->dropTypedValue();
    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        if (m_object && name->hasFocus())
            name->setText(m_object->name());
    loseFocusToSaveText();
}

// Tells whether the typed name may stand. An empty name is refused without an alert, a taken one
// with it, and the object's present name is accepted without asking the wallet.
bool PropertiesViewController::nameShouldEndEditing(const QString& typed)
{
    if (!m_object || typed.isEmpty())
        return false;
    if (typed == m_object->name())
        return true;
    QString suggestion;
    if (m_object->isCard()) {
        // Card names are checked within their category, with 0 standing for no parent; category
        // names have a check of their own.
        const uint64_t parent = m_object->parent() ? m_object->parent()->objectid() : 0;
        suggestion = m_wallet.suggestedNameForCardInCategory(parent, typed, m_object->objectid());
    } else {
        suggestion = m_wallet.suggestedNameForCategoryWithRoot(typed);
    }
    // The wallet answers with a name that can be used. Getting the typed one back means it is
    // free; anything else means it is taken.
    if (suggestion == typed)
        return true;
    PropertiesText::alert(
        this, localized("Name Already Used"),
        QStringLiteral("The name you've entered is already being used. Please enter a different name."));
    return false;
}

void PropertiesViewController::commitName(QLineEdit& field)
{
    if (!m_object)
        return;
    // After a refusal the focus returns to the field, where the typed text still stands for
    // correction.
    if (!nameShouldEndEditing(field.text()))
        field.setFocus();
    else if (field.text() != m_object->name())
        m_object->setName(field.text());
}

void PropertiesViewController::placeWindow(bool keepSize)
{
    // A saved frame that can be restored settles both place and size, and the rest is skipped.
    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (!frame.isEmpty() && restoreGeometry(frame))
        return;
    QRect anchor = m_walletWindow ? m_walletWindow->frameGeometry() : QRect(0, 0, 0, 0);
    // The wallet window may be gone by now, since m_walletWindow is a QPointer; this window's own
    // screen then serves.
    QScreen* screen = m_walletWindow ? m_walletWindow->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Style and pending layout work must be done first, because the size hint depends on them.
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize size = (keepSize ? this->size() : sizeHint().expandedTo(minimumSizeHint())).boundedTo(available.size());
    resize(size);
    // QRect's right() is the last pixel inside. A wallet window at 100 and 800 wide has right()
    // 899, so this one starts at 900. If it is 1100 wide on a 1920 screen, it moves left to 820.
    int x = anchor.right() + 1;
    if (x + size.width() > available.right() + 1)
        x = available.right() + 1 - size.width();
    const QRect content = m_walletWindow ? m_walletWindow->geometry() : anchor;
    // Content ending at pixel 749 and a height of 500 give y = 250; the next line keeps the top on
    // the screen.
    int y = content.bottom() + 1 - size.height();
    y = std::max(y, available.top());
    move(std::max(x, available.left()), y);
}

void PropertiesViewController::openPropertiesView()
{
    const QSize stored = sizeFromString(UserPreferences::stringValue(kPaneSizeKey));
    if (stored.isValid() && !stored.isEmpty())
        resize(stored);
    // Placed once in the window's life; later openings keep the position it has.
    if (!m_placed) {
        placeWindow(stored.isValid() && !stored.isEmpty());
        m_placed = true;
    }
    UserPreferences::setPropertiesViewCollapsed(false);
    show();
    raise();
    // Its final size is known once it shows: it must still end inside the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // The right and bottom limits are applied first, the left and top last, so a window larger
        // than the screen keeps its top left corner in view. On a 1920 wide screen a frame at 1700
        // and 400 wide moves to 1520.
        move(std::max(available.left(), std::min(frame.x(), available.right() + 1 - frame.width())),
             std::max(available.top(), std::min(frame.y(), available.bottom() + 1 - frame.height())));
    }
}

bool PropertiesViewController::closePropertiesView()
{
    if (!isVisible())
        return true;
    if (!loseFocusToSaveText())
        return false;
    // The frame is saved while the window still shows. The collapsed state is not touched here;
    // togglePropertiesView sees to it.
    UserPreferences::setValue(kFrameKey, saveGeometry());
    hide();
    return true;
}

void PropertiesViewController::togglePropertiesView()
{
    if (!isPropertiesViewShowing()) {
        showPropertiesView();
        return;
    }
    // The shown size is taken before hiding and set again after it, because rememberHidden stores
    // the current size.
    const QSize shown = size();
    if (closePropertiesView()) {
        resize(shown);
        rememberHidden();
    }
}

void PropertiesViewController::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open while the typed text does not validate.
    if (!loseFocusToSaveText()) {
        event->ignore();
        return;
    }
    UserPreferences::setValue(kFrameKey, saveGeometry());
    rememberHidden();
    event->accept();
}

void PropertiesViewController::rememberHidden()
{
    UserPreferences::setPropertiesViewCollapsed(true);
    // openPropertiesView reads this text back through sizeFromString, so the two formats must
    // agree.
    UserPreferences::setValue(kPaneSizeKey, UserPreferences::stringFromSize(size()));
}
