#pragma once
#include "base/qt/ObservationToken.h"
#include "walletmodel/IconListProvider.h"
#include "walletmodel/WalletIcon.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// The catalogue of the built-in icons: their names and labels from the bundle's lists, their
// pictures at 32 × 32 and 16 × 16 loaded on first use from the current set ("icon2015_" + name)
// or, after "UseClassicIcons", the classic set (the name), and emoji icons ("unicode:" + emoji)
// drawn as pictures. Main thread only.
class IconList : public IconListProvider {
public:
    static inline const QString emojiPrefix = QStringLiteral("unicode:");

    // The application's one list, made on first use with the bundle's lists and pictures.
    static IconList& sharedIconList();
    // Names from the JSON array at namesPath (empty: the bundle's "IconList"), pictures from the
    // folder (empty: the bundle's); the labels always come from the bundle's "IconLabelList".
    explicit IconList(const QString& namesPath = QString(), const QString& pictureFolder = QString());
    ~IconList() override;

    int count() const { return int(m_iconNames.size()); }
    // None outside the list, or when the picture cannot be loaded (tried again next time).
    QImage iconImageAtIndex(int index);
    QImage iconSmallImageAtIndex(int index);
    // An emoji icon drawn, else the picture of the icon's number (its default number when it
    // has none).
    QImage getImageForIcon(const WalletIcon& icon);
    QImage getSmallImageForIcon(const WalletIcon& icon);
    // The file of the current set's picture of the icon's number; none without a number in the list.
    QString getImagePathForIcon(const WalletIcon& icon) const;
    // The label of the icon's number, else the icon's name.
    QString getLabelForIcon(const WalletIcon& icon) const;

    static QImage emojiImageFromIconName(const QString& name, const QSize& size);
    // The emoji in the colour emoji font (else the system font), black, at the size's height
    // less 2 points, on a transparent picture as large as the drawn string.
    static QImage emojiImageFromEmojiName(const QString& emoji, const QSize& size);
    // The emoji of an emoji icon's name; none for any other name.
    static QString emojiNameFromIconName(const QString& name);
    static QString emojiNameFromIcon(const WalletIcon& icon) { return emojiNameFromIconName(icon.iconName()); }
    static WalletIcon iconForEmoji(const QString& emoji) { return WalletIcon(emojiPrefix + emoji, 1); }

    // Icons 0 to count - 1.
    const QList<WalletIcon>& walletIconList() override;
    // The place of an equal icon in walletIconList; 0 when none is equal.
    int indexForIcon(const WalletIcon& icon);
    WalletIcon iconForIndex(int index);

    bool useClassicIcons() const { return m_useClassicIcons; }
    // A change drops both picture caches, so every picture drawn afterwards is of the other set.
    void setUseClassicIcons(bool classic);

    // A named picture of the bundle's icon folder (the shortcut overlays); none when missing.
    QImage namedImage(const QString& name) const;

private:
    QImage pictureAtIndex(int index, std::vector<QImage>& cache, int side);
    QImage pictureForIcon(const WalletIcon& icon, int side);

    QStringList m_iconNames;
    QStringList m_iconLabels;
    QString m_pictureFolder;
    std::vector<QImage> m_iconImages;
    std::vector<QImage> m_smallIconImages;
    QList<WalletIcon> m_walletIconList;
    bool m_useClassicIcons = false;
    ObservationToken m_defaultsObservation;
};
