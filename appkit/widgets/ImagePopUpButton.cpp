/*
 * Keeps its items as the actions of a QMenu: an item's index is its place in the action list, its
 * tag the action's data, and the check marks repeat the selected index. Choosing from the menu or
 * selecting by tag both go through selectIndex, which schedules the redraw. Painting then builds
 * one picture from the current icon and the arrow. Mouse and key presses either open the menu or
 * act as an ordinary button press.
 */
#include "appkit/widgets/ImagePopUpButton.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace {

// Room around the picture for the focus ring.
constexpr int kMargin = 3;
constexpr int kMenuDrop = 4;

} // namespace

ImagePopUpButton::ImagePopUpButton(QWidget* parent)
    : QAbstractButton(parent), m_menu(new QMenu(this)),
      m_iconImage(QGuiApplication::windowIcon().pixmap(QSize(32, 32)).toImage()),
      m_arrowImage(QStringLiteral(":/widgets/ArrowPointingDown.png"))
{
    setIconSize(QSize(32, 32));
    setFocusPolicy(Qt::StrongFocus);
    // An action not directly in this menu has index -1 and is ignored.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* item) {
        const int index = int(m_menu->actions().indexOf(item));
        if (index < 0)
            return;
        // Selecting comes before the signal, so receivers already read the new selection. It also
        // sets the check mark again, which Qt toggles off when the checked item is chosen once
        // more.
        selectIndex(index);
        emit itemChosen(item->data().toInt());
    });
}

ImagePopUpButton::~ImagePopUpButton() = default;

void ImagePopUpButton::setIconImage(const QImage& image)
{
    m_iconImage = image;
    update();
}

void ImagePopUpButton::setArrowImage(const QImage& image)
{
    m_arrowImage = image;
    // The arrow's width is part of sizeHint, so the layout must ask again; a new icon image is
    // fitted into iconSize and needs only a redraw.
    updateGeometry();
    update();
}

void ImagePopUpButton::addItem(const QString& title, const QImage& image, int tag)
{
    QAction* item = m_menu->addAction(QIcon(QPixmap::fromImage(image)), title);
    item->setData(tag);
    item->setCheckable(true);
}

void ImagePopUpButton::removeAllItems()
{
    m_menu->clear();
    // The old index must go with the items, since compositeImage looks the selected action up by
    // it.
    m_selected = -1;
    update();
}

int ImagePopUpButton::numberOfItems() const { return int(m_menu->actions().size()); }

QString ImagePopUpButton::itemTitleAt(int index) const { return m_menu->actions().value(index)->text(); }

int ImagePopUpButton::itemTagAt(int index) const { return m_menu->actions().value(index)->data().toInt(); }

// Selecting this way emits no itemChosen; that signal follows only a choice from the menu.
void ImagePopUpButton::selectItemWithTag(int tag)
{
    const QList<QAction*> items = m_menu->actions();
    const auto found =
        std::find_if(items.begin(), items.end(), [tag](const QAction* item) { return item->data().toInt() == tag; });
    selectIndex(found == items.end() ? -1 : int(found - items.begin()));
}

// At most one item ends up checked; -1 matches no position and so clears them all.
void ImagePopUpButton::selectIndex(int index)
{
    m_selected = index;
    const QList<QAction*> items = m_menu->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == index);
    update();
}

// An item may itself have tag -1; indexOfSelectedItem tells that case from no selection.
int ImagePopUpButton::selectedTag() const { return m_selected < 0 ? -1 : itemTagAt(m_selected); }

QPoint ImagePopUpButton::cellOrigin() const { return QPoint(kMargin, kMargin); }

QRect ImagePopUpButton::arrowArea() const
{
    const QSize icon = iconSize();
    const QSize arrow = m_arrowImage.size();
    // With a 32 x 32 icon and a 10 x 6 arrow the area starts at x = 3 + 32 + 1 = 36, y = 3 + 32 -
    // 6 = 29.
    return QRect(cellOrigin() + QPoint(icon.width() + 1, icon.height() - arrow.height()), arrow);
}

QImage ImagePopUpButton::compositeImage() const
{
    const QSize icon = iconSize();
    QImage composite(icon.width() + m_arrowImage.width(), icon.height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the icon and arrow don't cover the whole
    // picture.
    composite.fill(Qt::transparent);
    QPainter painter(&composite);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage shown = m_selected >= 0 ? m_menu->actions()[m_selected]->icon().pixmap(icon).toImage() : m_iconImage;
    if (!shown.isNull())
        painter.drawImage(QRect(QPoint(0, 0), icon), shown);
    // The arrow sits one point above the bottom edge, right after the icon.
    painter.drawImage(QPoint(icon.width(), icon.height() - 1 - m_arrowImage.height()), m_arrowImage);
    return composite;
}

QSize ImagePopUpButton::sizeHint() const
{
    const QSize icon = iconSize();
    return QSize(icon.width() + m_arrowImage.width() + 2 * kMargin, icon.height() + 2 * kMargin);
}

void ImagePopUpButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QImage composite = compositeImage();
    const QRect cell(cellOrigin(), composite.size());
    painter.drawImage(cell.topLeft(), composite);
    if (isDown())
        painter.fillRect(cell, QColor(0, 0, 0, 60));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The ring reaches 2 points outside the picture, within the 3 points of margin that
        // sizeHint reserves.
        focus.rect = cell.adjusted(-2, -2, 2, 2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void ImagePopUpButton::popUpMenu()
{
    // Clears the highlight, so the menu opens with no item active.
    m_menu->setActiveAction(nullptr);
    // popup returns at once, without waiting for a choice; the choice arrives later through the
    // triggered connection.
    m_menu->popup(mapToGlobal(QPoint(0, height() + kMenuDrop)));
}

void ImagePopUpButton::mousePressEvent(QMouseEvent* event)
{
    // The base class doesn't see a press that opens the menu, so the button doesn't go down and no
    // clicked() follows.
    if (event->button() == Qt::LeftButton &&
        (m_showsMenuWhenIconClicked || arrowArea().contains(event->position().toPoint()))) {
        event->accept();
        popUpMenu();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ImagePopUpButton::keyPressEvent(QKeyEvent* event)
{
    // With showsMenuWhenIconClicked set, Space opens the menu too, because this test comes first.
    if (m_showsMenuWhenIconClicked || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        popUpMenu();
    } else if (event->key() == Qt::Key_Space) {
        event->accept();
        click();
    } else {
        event->ignore();
    }
}
