#pragma once
#include <QListView>

class EmojiCollectionModel;

// The emoji grid of the icon picker: each section's header across the whole width, then its
// emoji as pictures in cells of one size, the selected cell on the selection colour.
class EmojiCollectionView : public QListView {
public:
    static constexpr int kCellSide = 40;

    explicit EmojiCollectionView(QWidget* parent = nullptr);

    EmojiCollectionModel& emojiModel() const { return *m_model; }
    // Scrolls so that the section's header is at the top; a section outside the list is ignored.
    void scrollToSection(int section);
    int headerHeight() const;

private:
    EmojiCollectionModel* m_model;
};
