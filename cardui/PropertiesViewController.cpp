#include "cardui/PropertiesViewController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/FilePanel.h"
#include "appkit/KestrinError.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "cardui/CardAppearance.h"
#include "cardui/CardFieldLinks.h"
#include "cardui/DatePickerController.h"
#include "cardui/IconList.h"
#include "cardui/PickIconViewController.h"
#include "cardui/PicturePositions.h"
#include "cardui/PropertiesFieldValues.h"
#include "cardui/PropertiesFieldsModel.h"
#include "ui_PropertiesView.h"
#include "walletmodel/CardAttachment.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr uint32_t kNoteCardType = 18;
constexpr uint32_t kNoteTextFieldId = 32790;
const QString kFrameKey = QStringLiteral("PropertiesView");
const QString kPaneSizeKey = QStringLiteral("PropertiesViewPaneSize");

QString localized(const char* text) { return QCoreApplication::translate("PropertiesViewController", text); }

// The value cell's editor hands its keys and its end to the editor window, which checks numbers
// and dates before anything is committed.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName("fieldValueEditor");
        return editor;
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return m_filter->eventFilter(watched, event); }

private:
    QObject* m_filter;
};

// A note card's text; other cards have none (their first field shares its identifier).
std::shared_ptr<CardField> noteText(CardObject& card)
{
    return card.cardType() == kNoteCardType ? card.fieldById(kNoteTextFieldId) : nullptr;
}

QSize sizeFromString(const QString& text)
{
    const QStringList parts = QString(text).remove('{').remove('}').split(',');
    return parts.size() == 2 ? QSize(parts[0].trimmed().toInt(), parts[1].trimmed().toInt()) : QSize();
}

void showColor(QPushButton& button, const QColor& color)
{
    button.setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

} // namespace

PropertiesViewController::PropertiesViewController(WalletDatabaseFile& wallet, QWidget* walletWindow)
    : QWidget(walletWindow, Qt::Tool), m_wallet(wallet), m_walletWindow(walletWindow),
      m_ui(std::make_unique<Ui::PropertiesView>()), m_fields(new PropertiesFieldsModel(this))
{
    m_ui->setupUi(this);
    setObjectName("propertiesWindow");
    setWindowTitle(localized("Properties"));
    QFont header = m_ui->propertiesHeader->font();
    header.setBold(true);
    m_ui->propertiesHeader->setFont(header);

    QTableView& table = *m_ui->fieldsTableView;
    table.setModel(m_fields);
    table.setItemDelegateForColumn(PropertiesFieldsModel::ValueColumn, new ValueDelegate(this, &table));
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setSectionResizeMode(PropertiesFieldsModel::NameColumn, QHeaderView::ResizeToContents);
    table.horizontalHeader()->setSectionResizeMode(PropertiesFieldsModel::ValueColumn, QHeaderView::Stretch);
    table.horizontalHeader()->setSectionResizeMode(PropertiesFieldsModel::IconColumn, QHeaderView::Fixed);
    table.horizontalHeader()->resizeSection(PropertiesFieldsModel::IconColumn, 24);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    table.setShowGrid(false);
    table.setWordWrap(true);
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_ui->generatePasswordButton->setEnabled(getSelectedField() && NeighbourServices::passwordGenerator());
        const std::shared_ptr<CardField> field = getSelectedField();
        QSignalBlocker block(m_ui->fieldTypePopUpButton);
        m_ui->fieldTypePopUpButton->setEnabled(field != nullptr);
        if (field)
            m_ui->fieldTypePopUpButton->setCurrentIndex(field->type() == 5 || field->type() == 6 ? 0
                                                                                                 : int(field->type()));
    });
    connect(&table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != PropertiesFieldsModel::IconColumn)
            return;
        // After the click has selected the row.
        const QString icon = index.data(Qt::UserRole).toString();
        QTimer::singleShot(0, this, [this, icon] {
            if (icon == "values")
                doClickOnValuesIcon();
            else if (icon == "User")
                doClickOnUserIcon();
            else if (icon == "key")
                doClickOnKeyIcon();
            else if (icon == "calendar")
                doClickOnDateIcon();
        });
    });
    m_ui->generatePasswordButton->setEnabled(false);

    m_ui->fieldTypePopUpButton->addItems(CardDefinitions::fieldTypeNameList());
    connect(m_ui->fieldTypePopUpButton, &QComboBox::activated, this, [this](int type) { changeFieldType(type); });

    auto* segments = new QButtonGroup(this);
    const QList<QToolButton*> buttons{m_ui->segment0, m_ui->segment1, m_ui->segment2, m_ui->segment3, m_ui->segment4};
    for (int i = 0; i < buttons.size(); ++i)
        segments->addButton(buttons[i], i);
    segments->setExclusive(true);
    m_ui->segment0->setChecked(true);
    connect(segments, &QButtonGroup::idClicked, this, [this](int segment) { selectEditViewControl(segment); });

    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        connect(name, &QLineEdit::returnPressed, this, [this] { commitName(); });
    m_ui->notesView->installEventFilter(this);
    m_ui->notecardView->installEventFilter(this);
    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        name->installEventFilter(this);

    // Appearance: each control writes the card through its setter and tells the card faces.
    connect(m_ui->cardColorButton, &QPushButton::clicked, this, [this] {
        if (const auto card = selectedCard())
            if (const std::optional<QColor> color = chooseColor(CardAppearance::cardColor(*card), "Card Color"))
                changeCardColor(*color);
    });
    connect(m_ui->textColorButton, &QPushButton::clicked, this, [this] {
        if (const auto card = selectedCard())
            if (const std::optional<QColor> color = chooseColor(CardAppearance::textColor(*card), "Text Color"))
                changeTextColor(*color);
    });
    connect(m_ui->borderCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (const auto card = selectedCard(); card && !m_filling) {
            card->setHasBorder(on);
        }
    });
    connect(m_ui->borderTypePopUp, &QComboBox::activated, this, [this](int item) {
        if (const auto card = selectedCard()) {
            card->setHasRoundCorners(item == 1);
        }
    });
    connect(m_ui->iconCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (const auto card = selectedCard(); card && !m_filling) {
            card->setHasIconShowing(on);
        }
    });
    connect(m_ui->glossCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (const auto card = selectedCard(); card && !m_filling) {
            card->setHasEffectShowing(on);
        }
    });
    connect(m_ui->cardStylePopUp, &QComboBox::activated, this, [this](int item) {
        if (const auto card = selectedCard()) {
            card->setHasStandardAppearance(item == 1);
        }
    });
    connect(m_ui->pictureScalingPopUp, &QComboBox::activated, this, [this](int item) {
        if (const auto card = selectedCard()) {
            card->setDownScalingType(uint32_t(item));
        }
    });
    connect(m_ui->backgroundPositionPopUp, &QComboBox::activated, this, [this](int item) {
        if (const auto card = selectedCard()) {
            card->setPicturePosition(m_ui->backgroundPositionPopUp->itemData(item).toUInt());
        }
    });
    // The icon control: its menu sets a built-in icon, its icon opens the picker.
    connect(m_ui->iconPopUpButton, &ImagePopUpButton::itemChosen, this, [this](int number) {
        if (m_object) {
            m_object->setIcon(WalletIcon(number));
            fillAppearance();
        }
    });
    connect(m_ui->iconPopUpButton, &ImagePopUpButton::clicked, this, [this] { changeIcon(); });
    connect(m_ui->embedPictureButton, &QPushButton::clicked, this, [this] { embedCardPicture(); });
    connect(m_ui->removePictureButton, &QPushButton::clicked, this, [this] { removeCardPicture(); });
    connect(m_ui->embedAttachmentButton, &QPushButton::clicked, this, [this] { embedCardAttachment(); });
    connect(m_ui->removeAttachmentButton, &QPushButton::clicked, this, [this] { removeCardAttachment(); });
    connect(m_ui->openAttachmentButton, &QPushButton::clicked, this, [this] { openCardAttachment(); });
    connect(m_ui->generatePasswordButton, &QPushButton::clicked, this, [this] { pressGeneratePasswordButton(); });
    selectWalletObject(nullptr);
}

PropertiesViewController::~PropertiesViewController() = default;

WalletObject* PropertiesViewController::selectedObject() const { return m_object.get(); }

std::shared_ptr<CardObject> PropertiesViewController::selectedCard() const
{
    return m_object && m_object->isCard() ? std::static_pointer_cast<CardObject>(m_object) : nullptr;
}

void PropertiesViewController::selectWalletObject(WalletObject* object)
{
    // What was typed for the object shown so far is kept before the views change.
    if (m_object && (!object || object != m_object.get()))
        loseFocusToSaveText();
    m_object = object ? object->shared_from_this() : nullptr;
    const std::shared_ptr<CardObject> card = selectedCard();
    m_fields->setCard(card);
    if (card) {
        const bool shortcut = card->isShortcut();
        m_ui->namePane->setCurrentWidget(shortcut ? m_ui->shortcutNamePage : m_ui->cardNamePage);
        (shortcut ? m_ui->shortcutNameTextField : m_ui->cardNameTextField)->setText(card->name());
        const bool note = card->cardType() == kNoteCardType;
        const bool picture = card->cardType() == kPictureCardType;
        m_ui->segment0->setEnabled(!picture);
        m_ui->segment2->setEnabled(!note);
        m_ui->segment4->setEnabled(!note);
        showObject();
        int segment = currentTab() == NoteCardTab ? 0 : currentTab();
        if (isPropertiesViewShowing()) {
            if (note && (segment == 2 || segment == 4))
                segment = 0;
            if (picture && segment == 0)
                segment = 2;
            showEditTabAtIndex(segment == 0 && note ? int(NoteCardTab) : segment);
        }
        return;
    }
    if (m_object) {
        m_ui->namePane->setCurrentWidget(m_ui->categoryNamePage);
        m_ui->categoryNameTextField->setText(m_object->name());
    }
    showObject();
}

void PropertiesViewController::showObject()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    for (QWidget* page : {m_ui->fieldsPage, m_ui->appearancePage, m_ui->backgroundPage, m_ui->attachmentPage})
        page->setEnabled(card != nullptr);
    m_ui->notesView->setPlainText(card ? card->notes() : QString());
    const std::shared_ptr<CardField> text = card ? noteText(*card) : nullptr;
    m_ui->notecardView->setPlainText(text ? text->stringValue() : QString());
    fillAppearance();
    fillBackground();
    fillAttachment();
}

void PropertiesViewController::fillAppearance()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    if (!card)
        return;
    m_filling = true;
    showColor(*m_ui->cardColorButton, CardAppearance::cardColor(*card));
    showColor(*m_ui->textColorButton, CardAppearance::textColor(*card));
    m_ui->borderCheckBox->setChecked(card->hasBorder());
    m_ui->borderTypePopUp->setCurrentIndex(card->hasRoundCorners() ? 1 : 0);
    m_ui->iconCheckBox->setChecked(card->hasIconShowing());
    m_ui->glossCheckBox->setChecked(card->hasEffectShowing());
    m_ui->cardStylePopUp->setCurrentIndex(card->hasStandardAppearance() ? 1 : 0);
    m_ui->pictureScalingPopUp->setCurrentIndex(std::min<int>(int(card->downScalingType()), 2));
    // An emoji or icon 0 is no item of the menu: the button shows the card's own picture.
    const WalletIcon icon = card->icon().value_or(WalletIcon(0));
    m_ui->iconPopUpButton->setIconImage(IconList::sharedIconList().getImageForIcon(icon));
    m_ui->iconPopUpButton->selectItemWithTag(icon.iconNumber() > 0 ? icon.iconNumber() : -1);
    m_filling = false;
}

void PropertiesViewController::fillBackground()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    m_ui->backgroundPositionPopUp->clear();
    if (!card)
        return;
    for (const QVariantMap& position : PicturePositions::picturePositionList(*card))
        m_ui->backgroundPositionPopUp->addItem(position.value("Name").toString(), position.value("ID"));
    m_ui->backgroundPositionPopUp->setCurrentIndex(m_ui->backgroundPositionPopUp->findData(card->picturePosition()));
    const QVariant picture = card->pictureObject();
    QImage image;
    if (picture.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(picture.toByteArray());
    else if (picture.typeId() == QMetaType::QString)
        image = QImage(picture.toString());
    if (image.isNull())
        m_ui->backgroundPreview->setText(localized("No Picture"));
    else
        m_ui->backgroundPreview->setPixmap(QPixmap::fromImage(image.scaled(200, 120, Qt::KeepAspectRatio)));
    m_ui->removePictureButton->setEnabled(!picture.isNull() && picture.isValid());
}

void PropertiesViewController::fillAttachment()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    const CardAttachment* attachment = card ? card->attachment() : nullptr;
    const bool present = attachment && attachment->isPresent();
    m_ui->attachmentNameLabel->setText(present ? attachment->name() : localized("No Attachment"));
    m_ui->attachmentStorageLabel->setText(!present                 ? QString()
                                          : attachment->isLinked() ? localized("In a Separate File")
                                                                   : localized("In This Wallet"));
    m_ui->openAttachmentButton->setText(present && attachment->isLinked() ? localized("Open File")
                                                                          : localized("Extract File"));
    m_ui->openAttachmentButton->setEnabled(present);
    m_ui->removeAttachmentButton->setEnabled(present);
}

int PropertiesViewController::currentTab() const { return m_ui->editTabView->currentIndex(); }

void PropertiesViewController::showPropertiesView()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    if (!m_object)
        return;
    if (!card) {
        openPropertiesView();
        return;
    }
    if (card->cardType() == kNoteCardType)
        showEditTabAtIndex(NoteCardTab);
    else if (card->cardType() == kPictureCardType)
        showEditTabAtIndex(BackgroundTab);
    else
        showEditTabAtIndex(FieldsTab);
}

void PropertiesViewController::selectEditViewControl(int segment)
{
    if (!loseFocusToSaveText()) {
        // The segment goes back to the tab still shown.
        const int tab = currentTab();
        QList<QToolButton*> buttons{m_ui->segment0, m_ui->segment1, m_ui->segment2, m_ui->segment3, m_ui->segment4};
        buttons[tab == NoteCardTab ? 0 : tab]->setChecked(true);
        return;
    }
    const std::shared_ptr<CardObject> card = selectedCard();
    showEditTabAtIndex(segment == 0 && card && card->cardType() == kNoteCardType ? int(NoteCardTab) : segment);
}

void PropertiesViewController::showEditTabAtIndex(int tab)
{
    m_ui->editTabView->setCurrentIndex(tab);
    QList<QToolButton*> buttons{m_ui->segment0, m_ui->segment1, m_ui->segment2, m_ui->segment3, m_ui->segment4};
    buttons[tab == NoteCardTab ? 0 : tab]->setChecked(true);
    if (!isPropertiesViewShowing())
        openPropertiesView();
    if (tab == FieldsTab && m_fields->rowCount() > 0) {
        if (getSelectedRow() < 0)
            selectRow(0);
        if (!valueEditor())
            doClickOnFieldsTable();
    }
}

std::shared_ptr<CardField> PropertiesViewController::getSelectedField() const
{
    return m_fields->fieldAt(getSelectedRow());
}

int PropertiesViewController::getSelectedRow() const
{
    const QModelIndexList rows = m_ui->fieldsTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PropertiesViewController::selectRow(int row)
{
    m_ui->fieldsTableView->selectRow(row);
    m_ui->fieldsTableView->setCurrentIndex(m_fields->index(row, PropertiesFieldsModel::ValueColumn));
}

void PropertiesViewController::doClickOnFieldsTable()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    m_ui->fieldsTableView->setFocus();
    m_ui->fieldsTableView->edit(m_fields->index(row, PropertiesFieldsModel::ValueColumn));
}

QWidget* PropertiesViewController::valueEditor() const
{
    const QModelIndex current = m_ui->fieldsTableView->currentIndex();
    if (!current.isValid())
        return nullptr;
    return m_ui->fieldsTableView->indexWidget(m_fields->index(current.row(), PropertiesFieldsModel::ValueColumn));
}

void PropertiesViewController::alert(const QString& message, const QString& information)
{
    Alert box;
    box.messageText = message;
    box.informativeText = information;
    box.buttons = QStringList{localized("OK")};
    box.parentWindow = this;
    box.runModal();
}

void PropertiesViewController::presentError(const ErrorObject& error)
{
    alert(error.localizedDescription(), QString());
}

bool PropertiesViewController::isFieldValueValid()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    if (!field || !editor || editor->text().isEmpty())
        return true;
    if (PropertiesFieldValues::isValidValue(field->type(), editor->text()))
        return true;
    alert(PropertiesFieldValues::invalidValueMessage(field->type()),
          PropertiesFieldValues::invalidValueInformation(field->type()));
    m_alreadyDisplayedValidationWarning = true;
    return false;
}

bool PropertiesViewController::valueShouldEndEditing()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    if (!field)
        return false;
    if (!editor || PropertiesFieldValues::isValidValue(field->type(), editor->text()))
        return true;
    if (m_alreadyDisplayedValidationWarning) {
        m_alreadyDisplayedValidationWarning = false;
        return false;
    }
    alert(PropertiesFieldValues::invalidValueMessage(field->type()),
          PropertiesFieldValues::invalidValueInformation(field->type()));
    return false;
}

void PropertiesViewController::endValueEditing(QWidget* editor)
{
    auto* delegate = m_ui->fieldsTableView->itemDelegateForColumn(PropertiesFieldsModel::ValueColumn);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void PropertiesViewController::moveToRow(int row)
{
    if (QWidget* editor = valueEditor())
        endValueEditing(editor);
    selectRow(row);
    doClickOnFieldsTable();
}

bool PropertiesViewController::loseFocusToSaveText()
{
    if (QWidget* editor = valueEditor()) {
        if (!valueShouldEndEditing())
            return false;
        endValueEditing(editor);
    }
    for (QLineEdit* name : {m_ui->categoryNameTextField, m_ui->cardNameTextField, m_ui->shortcutNameTextField})
        if (name->hasFocus() && m_object && name->text() != m_object->name()) {
            if (!nameShouldEndEditing(name->text()))
                return false;
            m_object->setName(name->text());
        }
    if (const std::shared_ptr<CardObject> card = selectedCard()) {
        if (m_ui->notesView->toPlainText() != card->notes())
            card->setNotes(m_ui->notesView->toPlainText());
        const std::shared_ptr<CardField> text = noteText(*card);
        if (text && m_ui->notecardView->toPlainText() != text->stringValue())
            text->setObjectValue(m_ui->notecardView->toPlainText());
    }
    return true;
}

bool PropertiesViewController::nameShouldEndEditing(const QString& typed)
{
    if (!m_object || typed.isEmpty())
        return false;
    if (typed == m_object->name())
        return true;
    QString suggestion;
    if (m_object->isCard()) {
        const uint64_t parent = m_object->parent() ? m_object->parent()->objectid() : 0;
        suggestion = m_wallet.suggestedNameForCardInCategory(parent, typed, m_object->objectid());
    } else {
        suggestion = m_wallet.suggestedNameForCategoryWithRoot(typed);
    }
    if (suggestion == typed)
        return true;
    alert(localized("Name Already Used"),
          QStringLiteral("The name you've entered is already being used. Please enter a different name."));
    return false;
}

void PropertiesViewController::commitName()
{
    auto* field = qobject_cast<QLineEdit*>(sender());
    if (!field || !m_object)
        return;
    if (nameShouldEndEditing(field->text())) {
        if (field->text() != m_object->name())
            m_object->setName(field->text());
    } else {
        field->setFocus();
    }
}

bool PropertiesViewController::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* editor = valueEditor();
    if (editor && watched == editor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int rows = m_fields->rowCount();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                if (isFieldValueValid()) {
                    const int row = getSelectedRow();
                    const int next = key == Qt::Key_Tab ? (row + 1 >= rows ? 0 : row + 1) : (row < 1 ? rows : row) - 1;
                    moveToRow(next);
                }
                return true;
            }
            // Return stores the typed value as leaving the cell would; an invalid one stays.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (valueShouldEndEditing())
                    endValueEditing(editor);
                return true;
            }
            if (key == Qt::Key_Escape) {
                emit m_ui->fieldsTableView->itemDelegateForColumn(PropertiesFieldsModel::ValueColumn)
                    ->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            // A pop-up (an alert, a pick list) takes the focus for a moment; any other loss ends
            // the edit when the value allows it.
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                return true;
            if (valueShouldEndEditing())
                endValueEditing(editor);
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        if (const std::shared_ptr<CardObject> card = selectedCard()) {
            if (watched == m_ui->notesView && m_ui->notesView->toPlainText() != card->notes())
                card->setNotes(m_ui->notesView->toPlainText());
            const std::shared_ptr<CardField> text = noteText(*card);
            if (watched == m_ui->notecardView && text && m_ui->notecardView->toPlainText() != text->stringValue())
                text->setObjectValue(m_ui->notecardView->toPlainText());
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMenu* PropertiesViewController::showPopupListAtPoint(const QPoint& point, const QStringList& values)
{
    auto* menu = new QMenu(localized("Values List"), this);
    menu->setObjectName("valuesListMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < values.size(); ++i) {
        QAction* item = menu->addAction(values[i]);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, value = values[i]] {
            const std::shared_ptr<CardField> field = getSelectedField();
            if (!field)
                return;
            field->setObjectValue(value);
            if (auto* editor = qobject_cast<QLineEdit*>(valueEditor()))
                editor->setText(value);
        });
    }
    menu->popup(m_ui->fieldsTableView->viewport()->mapToGlobal(point));
    return menu;
}

void PropertiesViewController::doClickOnValuesIcon()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return;
    QStringList values;
    for (const QJsonValue& value : field->fieldDefinition()["Values"].toArray())
        values << value.toString();
    if (!values.isEmpty())
        showPopupListAtPoint(
            m_ui->fieldsTableView->visualRect(m_fields->index(getSelectedRow(), PropertiesFieldsModel::IconColumn))
                .center(),
            values);
}

void PropertiesViewController::doClickOnUserIcon()
{
    const std::optional<QStringList> names = m_wallet.getUserNameList();
    if (names && !names->isEmpty() && getSelectedField())
        showPopupListAtPoint(
            m_ui->fieldsTableView->visualRect(m_fields->index(getSelectedRow(), PropertiesFieldsModel::IconColumn))
                .center(),
            *names);
}

DatePickerController* PropertiesViewController::doClickOnDateIcon()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return nullptr;
    DatePickerController* picker = DatePickerController::datePickerController(this);
    picker->setTimeZone(QTimeZone::utc());
    const QVariant value = field->objectValue();
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        picker->setDateValue(value.toDateTime());
    const uint32_t fieldId = field->fieldId();
    QPointer<PropertiesViewController> self(this);
    picker->setTarget([self, fieldId](const QDateTime& date) {
        if (self)
            self->updateDateField(fieldId, date);
    });
    QTableView& table = *m_ui->fieldsTableView;
    picker->showRelativeToRect(table.visualRect(m_fields->index(getSelectedRow(), PropertiesFieldsModel::ValueColumn)),
                               *table.viewport());
    return picker;
}

void PropertiesViewController::updateDateField(uint32_t fieldId, const QDateTime& date)
{
    const std::shared_ptr<CardObject> card = selectedCard();
    const std::shared_ptr<CardField> field = card ? card->fieldById(fieldId) : nullptr;
    if (!field)
        return;
    field->setObjectValue(date);
    if (auto* editor = qobject_cast<QLineEdit*>(valueEditor()); editor && getSelectedField() == field)
        editor->setText(field->stringValue());
}

void PropertiesViewController::doClickOnKeyIcon()
{
    PasswordGeneratorService* generator = NeighbourServices::passwordGenerator();
    if (!generator)
        return;
    QString aid;
    ErrorObject error;
    const QString password = generator->generatePasswordFromPreferences(&aid, &error);
    if (password.isNull()) {
        presentError(error);
        return;
    }
    appendPasswordToField(password);
    if (generator->appendMemoryAidToNote() && !aid.isEmpty())
        appendMemoryAidToNote(aid);
}

void PropertiesViewController::pressGeneratePasswordButton()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field) {
        alert(localized("Please select a field to generate a password for."),
              QStringLiteral("A field must be selected before building a password. Select the field you would like to "
                             "build a password for and then click the Generate Password button."));
        return;
    }
    if (field->type() == PropertiesFieldValues::kDateType) {
        alert(localized("A password cannot be generated for a date field."),
              QStringLiteral("The field you have chosen to build a password for is a date field; however, a date "
                             "field cannot contain a password. Please select another field to build a password for "
                             "and then click the Generate Password button."));
        return;
    }
    PasswordGeneratorService* generator = NeighbourServices::passwordGenerator();
    QPointer<PropertiesViewController> self(this);
    if (!generator || !generator->showGeneratePasswordWindow() || !self)
        return;
    const QString password = generator->generatedPassword();
    if (!password.isEmpty())
        appendPasswordToField(password);
    const QString aid = generator->generatedMemoryAid();
    if (generator->appendMemoryAidToNote() && !aid.isEmpty())
        appendMemoryAidToNote(aid);
}

bool PropertiesViewController::appendPasswordToField(const QString& password)
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return false;
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    const QString current = editor ? editor->text() : field->stringValue();
    const QString value = current.isEmpty() ? password : QStringLiteral("%1 %2").arg(current, password);
    field->setObjectValue(value);
    if (editor)
        editor->setText(value);
    return true;
}

bool PropertiesViewController::appendMemoryAidToNote(const QString& aid)
{
    const std::shared_ptr<CardObject> card = selectedCard();
    if (!card)
        return false;
    const QString notes = card->notes();
    card->setNotes(notes.isEmpty() ? aid : QStringLiteral("%1\n%2").arg(notes, aid));
    m_ui->notesView->setPlainText(card->notes());
    return true;
}

void PropertiesViewController::changeFieldType(int type)
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return;
    const int row = getSelectedRow();
    const uint32_t previousType = field->type();
    const QString previousDate = previousType == PropertiesFieldValues::kDateType ? field->stringValue() : QString();
    int64_t proposed = type;
    KestrinError error(0);
    if (!CardFieldLinks::validateType(*field, &proposed, &error)) {
        if (error.code() != 0)
            presentError(error);
    } else if (uint32_t(proposed) != previousType) {
        field->setType(uint32_t(proposed));
        // A date that becomes text keeps the text it showed.
        if (previousType == PropertiesFieldValues::kDateType && proposed != PropertiesFieldValues::kNumericType &&
            proposed != PropertiesFieldValues::kDateType && !previousDate.isEmpty())
            field->setObjectValue(previousDate);
    }
    m_fields->reload();
    selectRow(row);
    QSignalBlocker block(m_ui->fieldTypePopUpButton);
    m_ui->fieldTypePopUpButton->setCurrentIndex(field->type() == 5 || field->type() == 6 ? 0 : int(field->type()));
    doClickOnFieldsTable();
}

std::optional<QColor> PropertiesViewController::chooseColor(const QColor& current, const char* title)
{
    // The dialog lives on the heap: the window may be gone when the modal run ends.
    QPointer<QColorDialog> dialog = new QColorDialog(current, this);
    dialog->setObjectName("colorDialog");
    dialog->setWindowTitle(localized(title));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    QPointer<PropertiesViewController> self(this);
    const bool chosen = AppSeams::modalRunner().runModal(*dialog);
    if (!self || !dialog)
        return std::nullopt;
    const QColor color = dialog->selectedColor();
    delete dialog;
    return chosen && color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

void PropertiesViewController::changeCardColor(const QColor& color)
{
    if (const auto card = selectedCard()) {
        CardAppearance::setCardColor(*card, color);
        showColor(*m_ui->cardColorButton, color);
    }
}

void PropertiesViewController::changeTextColor(const QColor& color)
{
    if (const auto card = selectedCard()) {
        CardAppearance::setTextColor(*card, color);
        showColor(*m_ui->textColorButton, color);
    }
}

void PropertiesViewController::changeIcon()
{
    if (!m_object)
        return;
    QPointer<PropertiesViewController> self(this);
    const std::shared_ptr<WalletObject> object = m_object;
    if (PickIconViewController::showPickIconPanelFromView(*m_ui->iconPopUpButton, *object) && self)
        fillAppearance();
}

void PropertiesViewController::embedCardPicture()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    if (!card)
        return;
    FilePanel panel;
    panel.title = localized("Choose Picture");
    panel.message = localized("Choose a picture to attach to the card.");
    panel.allowedFileTypes = {"bmp", "jpg", "jpeg", "png"};
    panel.parentWindow = this;
    QPointer<PropertiesViewController> self(this);
    const QString path = panel.run();
    if (!self || path.isNull() || !card->embedPicture(path))
        return;
    fillBackground();
}

void PropertiesViewController::removeCardPicture()
{
    if (const auto card = selectedCard()) {
        card->removePicture();
        fillBackground();
    }
}

void PropertiesViewController::embedCardAttachment()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    if (!card)
        return;
    FilePanel panel;
    panel.title = localized("Choose Attachment");
    panel.message = localized("Choose a document to attach to the card.");
    panel.prompt = localized("Choose");
    panel.parentWindow = this;
    QPointer<PropertiesViewController> self(this);
    const QString path = panel.run();
    if (!self || path.isNull())
        return;
    card->setAttachment(CardAttachment(path, false));
    fillAttachment();
}

void PropertiesViewController::removeCardAttachment()
{
    Alert confirm;
    confirm.messageText = localized("Confirm Remove");
    confirm.informativeText = QStringLiteral("Are you sure you want to remove the file attachment?");
    confirm.buttons = QStringList{localized("Yes"), localized("No")};
    confirm.parentWindow = this;
    QPointer<PropertiesViewController> self(this);
    const int answer = confirm.runModal();
    if (!self || answer != Alert::firstButtonReturn)
        return;
    if (const auto card = selectedCard()) {
        card->setAttachment(CardAttachment(QString(), false));
        fillAttachment();
    }
}

void PropertiesViewController::openCardAttachment()
{
    const std::shared_ptr<CardObject> card = selectedCard();
    const CardAttachment* attachment = card ? card->attachment() : nullptr;
    if (!attachment || !attachment->isPresent())
        return;
    if (attachment->isLinked()) {
        AppSeams::urlOpener().openUrl(QUrl::fromLocalFile(attachment->path()));
        return;
    }
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.fileName = attachment->name();
    panel.parentWindow = this;
    QPointer<PropertiesViewController> self(this);
    const QString path = panel.run();
    if (!self || path.isNull())
        return;
    const std::shared_ptr<CardObject> again = selectedCard();
    if (const CardAttachment* current = again ? again->attachment() : nullptr)
        current->extractAttachmentToFile(path);
}

void PropertiesViewController::placeWindow(bool keepSize)
{
    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (!frame.isEmpty() && restoreGeometry(frame))
        return;
    QRect anchor = m_walletWindow ? m_walletWindow->frameGeometry() : QRect(0, 0, 0, 0);
    QScreen* screen = m_walletWindow ? m_walletWindow->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize size = (keepSize ? this->size() : sizeHint().expandedTo(minimumSizeHint())).boundedTo(available.size());
    resize(size);
    int x = anchor.right() + 1;
    if (x + size.width() > available.right() + 1)
        x = available.right() + 1 - size.width();
    const QRect content = m_walletWindow ? m_walletWindow->geometry() : anchor;
    int y = content.bottom() + 1 - size.height();
    y = std::max(y, available.top());
    move(std::max(x, available.left()), y);
}

void PropertiesViewController::openPropertiesView()
{
    const QSize stored = sizeFromString(UserPreferences::stringValue(kPaneSizeKey));
    if (stored.isValid() && !stored.isEmpty())
        resize(stored);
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
    const QSize shown = size();
    if (closePropertiesView()) {
        resize(shown);
        rememberHidden();
    }
}

void PropertiesViewController::closeEvent(QCloseEvent* event)
{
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
    UserPreferences::setValue(kPaneSizeKey, UserPreferences::stringFromSize(size()));
}
