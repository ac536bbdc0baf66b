#pragma once
#include <QAbstractButton>
#include <QImage>

class QMenu;

// A pop-up button that shows an icon and a down arrow instead of a title. A press on the arrow
// (anywhere, with showsMenuWhenIconClicked) pops up its menu of items, each a title, a picture
// and a tag; any other press is a plain button press, clicked() when it ends inside. Up and Down
// pop the menu up as well, Space clicks. The icon drawn is the selected item's picture, or
// iconImage while no item is selected.
class ImagePopUpButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImagePopUpButton(QWidget* parent = nullptr);
    ~ImagePopUpButton() override;

    bool showsMenuWhenIconClicked() const { return m_showsMenuWhenIconClicked; }
    void setShowsMenuWhenIconClicked(bool shows) { m_showsMenuWhenIconClicked = shows; }
    // Default: the application's icon.
    QImage iconImage() const { return m_iconImage; }
    void setIconImage(const QImage& image);
    // Default: the bundle's "ArrowPointingDown".
    QImage arrowImage() const { return m_arrowImage; }
    void setArrowImage(const QImage& image);

    void addItem(const QString& title, const QImage& image, int tag);
    void removeAllItems();
    int numberOfItems() const;
    QString itemTitleAt(int index) const;
    int itemTagAt(int index) const;
    // Selects the first item with the tag; none when no item has it.
    void selectItemWithTag(int tag);
    // -1 while no item is selected.
    int indexOfSelectedItem() const { return m_selected; }
    int selectedTag() const;

    QMenu& menu() const { return *m_menu; }
    // Where a press pops the menu up, in the button's coordinates.
    QRect arrowArea() const;
    // The icon then the arrow, as one picture.
    QImage compositeImage() const;
    // Pops the menu up just below the button.
    void popUpMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user chose an item from the menu (now the selected one).
    void itemChosen(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint cellOrigin() const;
    void selectIndex(int index);

    QMenu* m_menu;
    int m_selected = -1;
    bool m_showsMenuWhenIconClicked = false;
    QImage m_iconImage;
    QImage m_arrowImage;
};
