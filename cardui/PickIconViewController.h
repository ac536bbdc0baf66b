#pragma once
#include "walletmodel/WalletIcon.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class EmojiCollectionView;
class QListWidget;
class QTabWidget;
class WalletObject;

// The "Pick Icon" panel of a card or category: the built-in icons (all but icon 0, row r showing
// icon r + 1) and the emoji by group with a search; Done writes the icon picked during this run,
// Cancel writes nothing.
class PickIconViewController : public QDialog {
public:
    PickIconViewController(WalletObject& object, QWidget* parent);

    // Runs the panel modally, centred on the clicked control with its top edge level with it;
    // true when the user confirmed with Done.
    static bool showPickIconPanelFromView(QWidget& view, WalletObject& object);

    std::optional<WalletIcon> icon() const { return m_icon; }
    bool changed() const { return m_changed; }
    void setIcon(const WalletIcon& icon);
    void selectStandardIcon(int number);
    void selectEmojiIcon(int emojiIndex);
    void searchForText(const QString& text);
    // Scrolls the emoji list so the section's header is at the top.
    void scrollToSection(int section);
    using QDialog::done;
    void done();

    QTabWidget& tabView() const { return *m_tabs; }
    QListWidget& tableView() const { return *m_icons; }
    EmojiCollectionView& collectionView() const { return *m_emoji; }
    QLineEdit& searchField() const { return *m_search; }
    // The emoji of the search section, in order.
    QList<int> searchResults() const;

private:
    void showPreview(const WalletIcon& icon, const QString& title);

    WalletObject& m_object;
    std::optional<WalletIcon> m_icon;
    bool m_changed = false;
    QLabel* m_preview;
    QLabel* m_title;
    QTabWidget* m_tabs;
    QListWidget* m_icons;
    EmojiCollectionView* m_emoji;
    QLineEdit* m_search;
};
