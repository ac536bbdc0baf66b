/*
 * Supplies icon pictures and labels, using an icon's number as the index into lists read from
 * JSON. A request for an icon's picture first tries to draw an emoji from the icon's name, then
 * falls back to the numbered picture, which is loaded, scaled and cached for its size. A
 * preference notification can switch the icon set, which empties both caches while the numbering
 * stays the same.
 */
#include "cardui/IconList.h"

#include "appkit/UserPreferences.h"
#include "base/qt/NotificationCenter.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace {

const QString kBundleIcons = QStringLiteral(":/bundle/icons/");
const QString kCurrentSetPrefix = QStringLiteral("icon2015_");
constexpr int kLargeSide = 32;
constexpr int kSmallSide = 16;

// A file that cannot be opened, or that holds no JSON array, gives an empty list. An entry that is
// not a string becomes an empty one, so the entries after it keep their index.
QStringList readStringArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList strings;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array())
        strings << value.toString();
    return strings;
}

} // namespace

IconList& IconList::sharedIconList()
{
    // Never destroyed: pictures are asked for until the very end of the program.
    static IconList* shared = new IconList();
    return *shared;
}

IconList::IconList(const QString& namesPath, const QString& pictureFolder)
    : m_iconNames(readStringArray(namesPath.isEmpty() ? kBundleIcons + "IconList.json" : namesPath)),
      m_iconLabels(readStringArray(kBundleIcons + "IconLabelList.json")),
      m_pictureFolder(pictureFolder.isEmpty() ? kBundleIcons : pictureFolder + '/'),
      m_useClassicIcons(UserPreferences::useClassicIcons())
{
    m_defaultsObservation = NotificationCenter::defaultCenter().addObserver(
        UserPreferences::didChangeNotification, nullptr, [this](const Notification&) {
            const bool classic = UserPreferences::useClassicIcons();
            // Comparing first keeps the loaded pictures when the notification was about some other
            // preference.
            if (classic != m_useClassicIcons)
                setUseClassicIcons(classic);
        });
}

IconList::~IconList() = default;

QImage IconList::pictureAtIndex(int index, std::vector<QImage>& cache, int side)
{
    if (index < 0 || index >= count())
        return {};
    // The cache is empty at first and again after a change of set, so it is sized here to one null
    // slot per icon. A slot is filled only by a successful load, and each cache must be used with
    // one side only.
    if (cache.empty())
        cache.resize(size_t(count()));
    QImage& slot = cache[size_t(index)];
    if (slot.isNull()) {
        const QString name = m_iconNames[index];
        const QImage loaded(m_pictureFolder + (m_useClassicIcons ? name : kCurrentSetPrefix + name));
        if (loaded.isNull())
            return {};
        // The picture is stretched to a square: a 64 × 48 file becomes 32 × 32 for the large
        // cache.
        slot = loaded.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return slot;
}

QImage IconList::iconImageAtIndex(int index) { return pictureAtIndex(index, m_iconImages, kLargeSide); }

QImage IconList::iconSmallImageAtIndex(int index) { return pictureAtIndex(index, m_smallIconImages, kSmallSide); }

QImage IconList::pictureForIcon(const WalletIcon& icon, int side)
{
    const QImage emoji = emojiImageFromIconName(icon.iconName(), QSize(side, side));
    if (!emoji.isNull())
        return emoji;
    // A negative number means the icon has none: with number -1 and default number 4, picture 4 is
    // used.
    const int number = icon.iconNumber() < 0 ? icon.defaultNumber() : icon.iconNumber();
    return side == kSmallSide ? iconSmallImageAtIndex(number) : iconImageAtIndex(number);
}

QImage IconList::getImageForIcon(const WalletIcon& icon) { return pictureForIcon(icon, kLargeSide); }

QImage IconList::getSmallImageForIcon(const WalletIcon& icon) { return pictureForIcon(icon, kSmallSide); }

QString IconList::getImagePathForIcon(const WalletIcon& icon) const
{
    const int number = icon.iconNumber();
    if (number < 0 || number >= count())
        return {};
    return m_pictureFolder + kCurrentSetPrefix + m_iconNames[number];
}

QString IconList::getLabelForIcon(const WalletIcon& icon) const
{
    const int number = icon.iconNumber();
    // The range is checked against the labels, not the names, because the two lists come from
    // separate files and may differ in length.
    if (number < 0 || number >= m_iconLabels.size() || m_iconLabels[number].isEmpty())
        return icon.iconName();
    return m_iconLabels[number];
}

QString IconList::emojiNameFromIconName(const QString& name)
{
    // A name that is only the prefix counts as no emoji. The null string returned here is what
    // emojiImageFromIconName tests for.
    if (name.size() <= emojiPrefix.size() || !name.startsWith(emojiPrefix))
        return {};
    return name.mid(emojiPrefix.size());
}

QImage IconList::emojiImageFromIconName(const QString& name, const QSize& size)
{
    const QString emoji = emojiNameFromIconName(name);
    return emoji.isNull() ? QImage() : emojiImageFromEmojiName(emoji, size);
}

QImage IconList::emojiImageFromEmojiName(const QString& emoji, const QSize& size)
{
    QFont font = QGuiApplication::font();
    // The system font's own emoji (DejaVu has some) are outlines: the colour emoji come first.
    font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
    // A height of 32 gives a 30-pixel font; the lower bound of 1 keeps the size positive for
    // heights of 2 or less.
    font.setPixelSize(std::max(1, size.height() - 2));
    const QFontMetrics metrics(font);
    const QSize drawn(metrics.horizontalAdvance(emoji), metrics.height());
    // A null picture makes pictureForIcon fall back to the icon's number.
    if (drawn.isEmpty())
        return {};
    QImage picture(drawn, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, emoji);
    painter.end();
    return picture;
}

const QList<WalletIcon>& IconList::walletIconList()
{
    // Built once, on first use; the names do not change after construction, so the list stays in
    // step with count().
    if (m_walletIconList.isEmpty())
        for (int number = 0; number < count(); ++number)
            m_walletIconList << WalletIcon(number);
    return m_walletIconList;
}

int IconList::indexForIcon(const WalletIcon& icon)
{
    const QList<WalletIcon>& list = walletIconList();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (icon.isEqual(list[i]))
            return int(i);
    // The result 0 also stands for a real match with the first icon, so a caller cannot tell the
    // two apart.
    return 0;
}

WalletIcon IconList::iconForIndex(int index)
{
    const QList<WalletIcon>& list = walletIconList();
    return index >= 0 && index < list.size() ? list[index] : WalletIcon();
}

void IconList::setUseClassicIcons(bool classic)
{
    if (classic == m_useClassicIcons)
        return;
    m_useClassicIcons = classic;
    m_iconImages.clear();
    m_smallIconImages.clear();
}

// Read from the folder on each call, without the set prefix and without a cache.
QImage IconList::namedImage(const QString& name) const { return QImage(m_pictureFolder + name); }
