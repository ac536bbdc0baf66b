#pragma once
#include <QImage>
#include <QString>

class CardLayout;

// One field of a card as the card face lays it out. The data source fills it; the card face view
// numbers it; the layout tells it its owner.
struct CardLayoutItem {
    CardLayoutItem() = default;
    CardLayoutItem(const CardLayoutItem&) = delete;
    CardLayoutItem& operator=(const CardLayoutItem&) = delete;
    // The value may be a decrypted secret.
    ~CardLayoutItem();

    QString label;
    QString text;                     // the value as displayed
    QImage image;                     // a picture in place of text: the item becomes an image cell
    int labelAlignment = 0;           // alignment code; 4 = the label stands in a column of its own
    int textAlignment = 0;            // alignment code of the value
    int textFont = 0;                 // index into the layout's five value fonts
    bool textWraps = false;           // the value may wrap; otherwise it shrinks to fit
    bool verticalOrientation = false; // the label stands above the value
    bool endOfRow = false;            // the item closes its row
    bool tableAlignment = false;      // aligned as a table column across rows
    int dataType = 0;                 // 1 = hidden value
    bool isLink = false;
    bool showLabel = false;
    bool showHiddenText = false; // a hidden value starts out shown
    int minHeight = 0;
    bool isCreditCardNumber = false;
    int itemIndex = 0;            // the index in the data source
    CardLayout* layout = nullptr; // not owned
};

// Alignment codes of labels and values.
namespace CardLayoutAlignment {
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kCentred = 2;
constexpr int kIndented = 3;    // left, 20 points in: values under a label
constexpr int kLabelColumn = 4; // labels right-aligned in a column shared across rows
} // namespace CardLayoutAlignment
