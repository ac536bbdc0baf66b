#include "cardui/PickIconViewController.h"

#include "app/AppSeams.h"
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
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) { return QCoreApplication::translate("PickIconViewController", text); }

constexpr int kEmojiRole = Qt::UserRole + 1;
constexpr int kIconNumberRole = Qt::UserRole + 2;

QListWidgetItem* sectionHeader(const QString& title)
{
    auto* header = new QListWidgetItem(title);
    header->setFlags(Qt::NoItemFlags);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    header->setData(kEmojiRole, -1);
    return header;
}

} // namespace

PickIconViewController::PickIconViewController(WalletObject& object, QWidget* parent)
    : QDialog(parent), m_object(object), m_preview(new QLabel), m_title(new QLabel), m_tabs(new QTabWidget),
      m_icons(new QListWidget), m_emoji(new QListWidget), m_search(new QLineEdit)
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
    for (int number = 1; number < list.count(); ++number) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(list.iconImageAtIndex(number))),
                                         list.getLabelForIcon(WalletIcon(number)));
        item->setData(kIconNumberRole, number);
        m_icons->addItem(item);
    }
    buildEmojiSections();

    auto* emojiPage = new QWidget;
    auto* emojiLayout = new QVBoxLayout(emojiPage);
    auto* jumps = new QHBoxLayout;
    jumps->setObjectName("segments");
    for (int section = 0; section < m_sectionHeaders.size(); ++section) {
        auto* jump = new QToolButton;
        jump->setObjectName(QStringLiteral("section%1").arg(section));
        jump->setText(QString::number(section + 1));
        jump->setToolTip(m_sectionHeaders[section]->text());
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
        if (row >= 0)
            selectStandardIcon(row + 1);
    });
    connect(m_emoji, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(kEmojiRole).toInt() >= 0)
            selectEmojiIcon(item->data(kEmojiRole).toInt());
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { searchForText(m_search->text()); });

    // The object's own icon, shown and selected where it is.
    const std::optional<WalletIcon> own = object.icon();
    m_icon = own;
    const QString emoji = own ? IconList::emojiNameFromIcon(*own) : QString();
    QSignalBlocker blockIcons(m_icons);
    QSignalBlocker blockEmoji(m_emoji);
    if (!emoji.isEmpty()) {
        const int index = EmojiInfo::indexForEmojiString(emoji);
        showPreview(*own, index >= 0 ? EmojiInfo::emojiName(index) : emoji);
        m_tabs->setCurrentIndex(1);
        for (int row = 0; row < m_emoji->count(); ++row)
            if (m_emoji->item(row)->data(kEmojiRole).toInt() == index && index >= 0) {
                m_emoji->setCurrentRow(row);
                m_emoji->scrollToItem(m_emoji->item(row), QAbstractItemView::PositionAtCenter);
                break;
            }
    } else {
        m_tabs->setCurrentIndex(0);
        if (own) {
            showPreview(*own, list.getLabelForIcon(*own));
            if (own->iconNumber() > 0 && own->iconNumber() < list.count())
                m_icons->setCurrentRow(own->iconNumber() - 1);
        }
    }
}

void PickIconViewController::buildEmojiSections()
{
    m_emoji->setViewMode(QListView::IconMode);
    m_emoji->setFlow(QListView::LeftToRight);
    m_emoji->setWrapping(true);
    m_emoji->setResizeMode(QListView::Adjust);
    m_emoji->setUniformItemSizes(false);
    const int groups = EmojiInfo::groupCount();
    for (int group = 0; group < groups; ++group) {
        if (group == EmojiInfo::indexForComponentGroup())
            continue;
        QListWidgetItem* header = sectionHeader(EmojiInfo::titleForGroup(group));
        m_emoji->addItem(header);
        m_sectionHeaders << header;
        for (int offset = 0; offset < EmojiInfo::emojisInGroup(group); ++offset) {
            const int index = EmojiInfo::indexForGroup(group, offset);
            auto* item = new QListWidgetItem(EmojiInfo::emojiString(index));
            item->setData(kEmojiRole, index);
            item->setToolTip(EmojiInfo::emojiName(index));
            m_emoji->addItem(item);
        }
    }
    m_searchHeader = sectionHeader(localized("Search Results"));
    m_emoji->addItem(m_searchHeader);
    m_sectionHeaders << m_searchHeader;
}

void PickIconViewController::showPreview(const WalletIcon& icon, const QString& title)
{
    m_preview->setPixmap(QPixmap::fromImage(IconList::sharedIconList().getImageForIcon(icon)));
    m_title->setText(title);
}

void PickIconViewController::setIcon(const WalletIcon& icon)
{
    m_icon = icon;
    m_changed = true;
}

void PickIconViewController::selectStandardIcon(int number)
{
    if (number <= 0 || number >= IconList::sharedIconList().count())
        return;
    const WalletIcon icon(number);
    setIcon(icon);
    showPreview(icon, IconList::sharedIconList().getLabelForIcon(icon));
    QSignalBlocker block(m_emoji);
    m_emoji->clearSelection();
    m_emoji->setCurrentItem(nullptr);
}

void PickIconViewController::selectEmojiIcon(int emojiIndex)
{
    const QString emoji = EmojiInfo::emojiString(emojiIndex);
    if (emoji.isNull())
        return;
    const WalletIcon icon = IconList::iconForEmoji(emoji);
    setIcon(icon);
    showPreview(icon, EmojiInfo::emojiName(emojiIndex));
    QSignalBlocker block(m_icons);
    m_icons->clearSelection();
    m_icons->setCurrentRow(-1);
}

void PickIconViewController::searchForText(const QString& text)
{
    const int first = m_emoji->row(m_searchHeader) + 1;
    while (m_emoji->count() > first)
        delete m_emoji->takeItem(first);
    m_searchResults = text.isEmpty() ? QList<int>() : EmojiInfo::find(text);
    for (int index : m_searchResults) {
        auto* item = new QListWidgetItem(EmojiInfo::emojiString(index));
        item->setData(kEmojiRole, index);
        item->setToolTip(EmojiInfo::emojiName(index));
        m_emoji->addItem(item);
    }
    scrollToSection(int(m_sectionHeaders.size()) - 1);
}

void PickIconViewController::scrollToSection(int section)
{
    if (section < 0 || section >= m_sectionHeaders.size())
        return;
    m_emoji->scrollToItem(m_sectionHeaders[section], QAbstractItemView::PositionAtTop);
}

void PickIconViewController::done()
{
    if (m_changed && m_icon)
        m_object.setIcon(*m_icon);
    accept();
}

bool PickIconViewController::showPickIconPanelFromView(QWidget& view, WalletObject& object)
{
    PickIconViewController panel(object, view.window());
    panel.setWindowModality(Qt::ApplicationModal);
    panel.adjustSize();
    const QPoint top = view.mapToGlobal(QPoint(view.width() / 2, 0));
    panel.move(top.x() - panel.width() / 2, top.y());
    return AppSeams::modalRunner().runModal(panel);
}
