/*
 * Lets the user choose a built-in icon or an emoji for a wallet object in a modal dialog. Picks
 * from either list meet in setIcon, which keeps them as a pending choice, while showPreview
 * displays them. Picking in one list clears the other with its signals blocked, so the clearing is
 * not taken for another pick. The object is read in the constructor and written only by done(),
 * and only after a pick.
 */
#include "cardui/PickIconViewController.h"

#include "appkit/AppSeams.h"
#include "cardui/EmojiCollectionModel.h"
#include "cardui/EmojiCollectionView.h"
#include "cardui/EmojiInfo.h"
#include "cardui/IconList.h"
#include "walletmodel/WalletObject.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) { return QCoreApplication::translate("PickIconViewController", text); }

constexpr int kIconNumberRole = Qt::UserRole + 2;

} // namespace

PickIconViewController::PickIconViewController(WalletObject& object, QWidget* parent)
    : QDialog(parent), m_object(object), m_preview(new QLabel), m_title(new QLabel), m_tabs(new QTabWidget),
      m_icons(new QListWidget), m_emoji(new EmojiCollectionView), m_search(new QLineEdit)
{
    setObjectName("pickIconPanel");
    setWindowTitle(localized("Pick Icon"));
    m_preview->setObjectName("iconImageView");
    m_preview->setFixedSize(40, 40);
    m_preview->setAlignment(Qt::AlignCenter);
    m_title->setObjectName("iconTitleView");
    m_icons->setObjectName("iconTableView");
    m_icons->setIconSize(QSize(32, 32));
    m_emoji->setObjectName("emojiCollectionView");
    m_search->setObjectName("emojiSearchField");
    m_search->setPlaceholderText(localized("Search"));

    IconList& list = IconList::sharedIconList();
    // The handlers turn a row into an icon by adding 1, so the rows must stay in this order,
    // without sorting or extra items.
    for (int number = 1; number < list.count(); ++number) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(list.iconImageAtIndex(number))),
                                         list.getLabelForIcon(WalletIcon(number)));
        item->setData(kIconNumberRole, number);
        m_icons->addItem(item);
    }

    auto* emojiPage = new QWidget;
    auto* emojiLayout = new QVBoxLayout(emojiPage);
    auto* jumps = new QHBoxLayout;
    jumps->setObjectName("segments");
    EmojiCollectionModel& sections = m_emoji->emojiModel();
    for (int section = 0; section < sections.sectionCount(); ++section) {
        auto* jump = new QToolButton;
        jump->setObjectName(QStringLiteral("section%1").arg(section));
        jump->setText(QString::number(section + 1));
        jump->setToolTip(sections.headerIndex(section).data().toString());
        // The section is captured by value because the loop variable no longer exists when the
        // button is clicked.
        connect(jump, &QToolButton::clicked, this, [this, section] { scrollToSection(section); });
        jumps->addWidget(jump);
    }
    emojiLayout->addLayout(jumps);
    emojiLayout->addWidget(m_search);
    emojiLayout->addWidget(m_emoji, 1);
    m_tabs->addTab(m_icons, localized("Icons"));
    m_tabs->addTab(emojiPage, localized("Emoji"));

    auto* buttons = new QDialogButtonBox;
    QPushButton* doneButton = buttons->addButton(localized("Done"), QDialogButtonBox::AcceptRole);
    doneButton->setObjectName("doneButton");
    QPushButton* cancelButton = buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName("cancelButton");
    // Calls the done() without arguments, which writes the object before accepting;
    // QDialog::done(int) would close the panel without writing.
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });

    auto* header = new QHBoxLayout;
    header->addWidget(m_preview);
    header->addWidget(m_title, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(420, 520);

    connect(m_icons, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means there is no current item and picks nothing; row 0 picks icon 1.
        if (row >= 0)
            selectStandardIcon(row + 1);
    });
    // Follows the current item rather than clicks, so moving with the keyboard picks an emoji too.
    connect(m_emoji->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& item) {
        const int emoji = m_emoji->emojiModel().emojiIndexAt(item);
        if (emoji >= 0)
            selectEmojiIcon(emoji);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { searchForText(m_search->text()); });

    // The object's own icon, shown and selected where it is.
    const std::optional<WalletIcon> own = object.icon();
    // Assigned directly, since setIcon would also set m_changed and Done would then write the
    // object's own icon back to it.
    m_icon = own;
    const QString emoji = own ? IconList::emojiNameFromIcon(*own) : QString();
    // Both blockers last until the constructor ends. Without them the initial selection would run
    // the handlers connected above and count as a pick by the user.
    QSignalBlocker blockIcons(m_icons);
    QSignalBlocker blockEmoji(m_emoji->selectionModel());
    if (!emoji.isEmpty()) {
        // A negative index means the emoji is not in the table: it is still previewed, with the
        // emoji itself as its title, but nothing is selected in the list.
        const int index = EmojiInfo::indexForEmojiString(emoji);
        showPreview(*own, index >= 0 ? EmojiInfo::emojiName(index) : emoji);
        m_tabs->setCurrentIndex(1);
        if (index >= 0) {
            // Its section: its group, less one past the component group.
            const int group = EmojiInfo::groupForIndex(index);
            // If the component group were number 2, group 3 would be section 2 and group 1 would
            // stay section 1.
            const int section = group >= EmojiInfo::indexForComponentGroup() ? group - 1 : group;
            const QModelIndex item = sections.itemIndex(section, EmojiInfo::offsetForIndex(index));
            m_emoji->setCurrentIndex(item);
            // Once the panel is laid out.
            QTimer::singleShot(0, m_emoji, [emoji = m_emoji, item = QPersistentModelIndex(item)] {
                // The view is the timer's context, so this does not run once the view is gone, and
                // the persistent index follows its item if the model changes first.
                emoji->scrollTo(item, QAbstractItemView::PositionAtCenter);
            });
        }
    } else {
        m_tabs->setCurrentIndex(0);
        if (own) {
            showPreview(*own, list.getLabelForIcon(*own));
            // Icon 0 and numbers beyond the list have no row, so they are only previewed.
            if (own->iconNumber() > 0 && own->iconNumber() < list.count())
                m_icons->setCurrentRow(own->iconNumber() - 1);
        }
    }
}

// Changes only the two labels; the callers record the choice separately, which lets the
// constructor show the object's icon without marking a change.
void PickIconViewController::showPreview(const WalletIcon& icon, const QString& title)
{
    m_preview->setPixmap(QPixmap::fromImage(IconList::sharedIconList().getImageForIcon(icon)));
    m_title->setText(title);
}

// The object stays untouched until done(). The changed mark is not taken back, even when the user
// returns to the original icon.
void PickIconViewController::setIcon(const WalletIcon& icon)
{
    m_icon = icon;
    m_changed = true;
}

void PickIconViewController::selectStandardIcon(int number)
{
    // The same bounds as the loop that fills the list; a number outside them leaves the earlier
    // pick in place.
    if (number <= 0 || number >= IconList::sharedIconList().count())
        return;
    const WalletIcon icon(number);
    setIcon(icon);
    showPreview(icon, IconList::sharedIconList().getLabelForIcon(icon));
    QSignalBlocker block(m_emoji->selectionModel());
    m_emoji->selectionModel()->clear();
}

void PickIconViewController::selectEmojiIcon(int emojiIndex)
{
    const QString emoji = EmojiInfo::emojiString(emojiIndex);
    // A null string means the index stands for no emoji, and the earlier pick stays.
    if (emoji.isNull())
        return;
    const WalletIcon icon = IconList::iconForEmoji(emoji);
    setIcon(icon);
    showPreview(icon, EmojiInfo::emojiName(emojiIndex));
    QSignalBlocker block(m_icons);
    // Clearing the selection removes the highlight, but the current row must go as well: otherwise
    // clicking that same icon again would be no change of row and would not pick it.
    m_icons->clearSelection();
    m_icons->setCurrentRow(-1);
}

QList<int> PickIconViewController::searchResults() const { return m_emoji->emojiModel().searchResults(); }

void PickIconViewController::searchForText(const QString& text)
{
    EmojiCollectionModel& sections = m_emoji->emojiModel();
    // An empty text empties the search section instead of running a search; the list scrolls there
    // in both cases.
    sections.setSearchResults(text.isEmpty() ? QList<int>() : EmojiInfo::find(text));
    scrollToSection(sections.searchSection());
}

void PickIconViewController::scrollToSection(int section) { m_emoji->scrollToSection(section); }

void PickIconViewController::done()
{
    // Done without a pick closes the panel and writes nothing to the object.
    if (m_changed && m_icon)
        m_object.setIcon(*m_icon);
    accept();
}

bool PickIconViewController::showPickIconPanelFromView(QWidget& view, WalletObject& object)
{
    PickIconViewController panel(object, view.window());
    panel.setWindowModality(Qt::ApplicationModal);
    // The panel needs its final size before it is placed, because the centring uses its width: a
    // panel 420 wide on a control centred at x = 600 starts at x = 390.
    panel.adjustSize();
    const QPoint top = view.mapToGlobal(QPoint(view.width() / 2, 0));
    panel.move(top.x() - panel.width() / 2, top.y());
    return AppSeams::modalRunner().runModal(panel);
}
