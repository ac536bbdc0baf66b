// Writes the sample wallet from its description, and the sample pictures, into a folder:
// MakeSampleWallet description.json output-folder
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Ends the process with status 1, so code after a failed check needs no other way out. std::exit
// does not destroy the caller's local objects, so a wallet under construction may stay behind
// under its ".new" name.
[[noreturn]] void fail(const QString& what, const ErrorObject& error = ErrorObject())
{
    std::fprintf(stderr, "MakeSampleWallet: %s %s\n", qPrintable(what), qPrintable(error.localizedDescription()));
    std::exit(1);
}

uint32_t packedColour(const QString& text)
{
    const QColor colour(text);
    if (!colour.isValid())
        fail("bad colour " + text);
    // Red goes into the lowest byte, then green, then blue, and alpha is dropped: "#102030"
    // becomes 0x302010.
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

// Adds the described contents to an open wallet in two steps. addCategory walks the tree, records
// each card's id by name and puts the shortcuts aside; addShortcuts has to follow once all
// categories are in, because a shortcut may name a card that comes later in the description.
class SampleWriter {
public:
    explicit SampleWriter(WalletDatabaseFile& wallet) : m_wallet(wallet) {}

    void addCategory(const QJsonObject& description, CategoryObject* parent)
    {
        std::shared_ptr<CategoryObject> category;
        WalletError error;
        if (!m_wallet.addNewCategoryWithName(description["name"].toString(), ~uint64_t(0), parent, &category, &error))
            fail("category " + description["name"].toString(), error);
        // A missing key reads as an empty array, so cards, categories and shortcuts are each
        // optional.
        for (const QJsonValue card : description["cards"].toArray())
            addCard(card.toObject(), *category);
        for (const QJsonValue child : description["categories"].toArray())
            addCategory(child.toObject(), category.get());
        // The category is kept with the description, as addShortcuts needs it as the parent later.
        for (const QJsonValue shortcut : description["shortcuts"].toArray())
            m_shortcuts.append({shortcut.toObject(), category});
    }

    void addShortcuts()
    {
        for (const auto& [description, category] : m_shortcuts) {
            const QString source = description["source"].toString();
            // value() would return 0 for an unknown name, so the name is checked first and the run
            // stops with a message.
            if (!m_cardIds.contains(source))
                fail("no card named " + source);
            std::shared_ptr<CardObject> shortcut;
            WalletError error;
            if (!m_wallet.addNewShortcutWithName(description["name"].toString(), m_cardIds.value(source),
                                                 category.get(), &shortcut, &error))
                fail("shortcut", error);
        }
    }

private:
    void addCard(const QJsonObject& description, CategoryObject& category)
    {
        const QString name = description["name"].toString();
        std::shared_ptr<CardObject> card;
        WalletError error;
        if (!m_wallet.addNewCardWithName(name, ~uint64_t(0), CardTemplate(uint32_t(description["type"].toInt())),
                                         &category, &card, &error))
            fail("card " + name, error);
        const uint64_t id = card->objectid();
        // One table of names serves all categories. A second card with the same name replaces the
        // first id, so a shortcut to that name leads to the card added last.
        m_cardIds.insert(name, id);
        const QJsonObject fields = description["fields"].toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            bool ok = false;
            // Keys are hexadecimal field ids: "8016" is field 32790. Text that does not parse
            // clears ok and ends the run.
            const auto fieldId = uint16_t(it.key().toUInt(&ok, 16));
            if (!ok || !m_wallet.updateCardFieldValue(id, fieldId, it.value().toString(), &error))
                fail(name + " field " + it.key(), error);
        }
        // contains() tells a missing key from an empty text. The optional settings below follow
        // the same pattern, and a key that is absent causes no call to the wallet.
        if (description.contains("notes") && !m_wallet.updateCardNotes(id, description["notes"].toString(), &error))
            fail(name + " notes", error);
        if (description.contains("cardColor") &&
            !m_wallet.updateCardColorScalar(id, packedColour(description["cardColor"].toString()), &error))
            fail(name + " colour", error);
        if (description.contains("textColor") &&
            !m_wallet.updateCardTextColorScalar(id, packedColour(description["textColor"].toString()), &error))
            fail(name + " text colour", error);
        if (description.contains("picture") &&
            !m_wallet.updateCardLinkToPicture(id, description["picture"].toString(), &error))
            fail(name + " picture", error);
    }

    WalletDatabaseFile& m_wallet;
    QHash<QString, uint64_t> m_cardIds;
    QList<std::pair<QJsonObject, std::shared_ptr<CategoryObject>>> m_shortcuts;
};

// A night sky: a dark gradient, stars and a ringed planet.
QImage drawSpace()
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(4, 6, 24));
    sky.setColorAt(1, QColor(28, 20, 70));
    // A new QImage of this format has undefined pixels, so the gradient must cover the whole
    // picture before the rest is drawn.
    painter.fillRect(image.rect(), sky);
    // The fixed seed gives the same stars on each run of the same build.
    QRandomGenerator random(1977);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        // bounded(96) gives 0 to 95, so the shade runs from 160 to 255 and stays within QColor's
        // range.
        const int shade = 160 + random.bounded(96);
        painter.setBrush(QColor(shade, shade, 255));
        const double size = 0.6 + random.bounded(1.8);
        painter.drawEllipse(QPointF(random.bounded(640.0), random.bounded(400.0)), size, size);
    }
    // The focal point lies 30 up and 30 left of the gradient's centre, which places the brightest
    // spot there and makes the planet look lit from that side.
    QRadialGradient planet(QPointF(440, 150), 90, QPointF(410, 120));
    planet.setColorAt(0, QColor(255, 196, 120));
    planet.setColorAt(1, QColor(140, 60, 30));
    painter.setBrush(planet);
    painter.drawEllipse(QPointF(460, 170), 80, 80);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(230, 210, 170, 200), 6));
    // Drawn after the planet, so the whole ring lies in front of it; the pen's alpha of 200 lets a
    // little of the disc show through.
    painter.drawEllipse(QPointF(460, 170), 140, 30);
    return image;
}

// Overlapping purple circles on a light ground.
QImage drawPurpleCircles()
{
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(QColor(246, 240, 252));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRandomGenerator random(2024);
    for (int i = 0; i < 28; ++i) {
        // Red runs from 90 to 189, green from 30 to 79 and blue from 140 to 239, which keeps the
        // hue near purple. The alpha of 150 lets overlapping circles show through each other.
        painter.setBrush(QColor(90 + random.bounded(100), 30 + random.bounded(50), 140 + random.bounded(100), 150));
        const double radius = 20 + random.bounded(70.0);
        painter.drawEllipse(QPointF(random.bounded(480.0), random.bounded(480.0)), radius, radius);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // A core application is enough, as the pictures are painted on QImage and contain no text.
    QCoreApplication application(argc, argv);
    if (argc != 3)
        fail("usage: MakeSampleWallet description.json output-folder");
    QFile descriptionFile(QString::fromLocal8Bit(argv[1]));
    if (!descriptionFile.open(QIODevice::ReadOnly))
        fail("cannot read the description");
    QJsonParseError parseError;
    // A failed parse gives a null document whose object() is empty, so taking the object before
    // the error check does no harm.
    const QJsonObject description = QJsonDocument::fromJson(descriptionFile.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError)
        fail("bad description: " + parseError.errorString());

    const QDir output(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(output.path()))
        fail("cannot make the output folder");
    if (!drawSpace().save(output.filePath("Space.jpg"), "JPG", 90) ||
        !drawPurpleCircles().save(output.filePath("PurpleCircles.jpg"), "JPG", 90))
        fail("cannot write the sample pictures");

    const QString walletPath = output.filePath("My Wallet.wlt");
    const QString building = walletPath + ".new";
    // A run that ended early may have left this file, and the wallet must start from nothing. The
    // result is ignored because usually there is no such file.
    QFile::remove(building);
    {
        // The block destroys the wallet object after close(), before its file is renamed below.
        WalletDatabaseFile wallet;
        WalletError error;
        if (!wallet.open(building, output.path(), &error) || !wallet.loadCategories(&error))
            fail("open", error);
        SampleWriter writer(wallet);
        for (const QJsonValue category : description["categories"].toArray())
            writer.addCategory(category.toObject(), nullptr);
        // Only now are the ids of all the cards known.
        writer.addShortcuts();
        if (!wallet.setPassword(description["password"].toString(), &error))
            fail("password", error);
        wallet.setPasswordHint(description["hint"].toString());
        wallet.compactForClose();
        wallet.close();
    }
    // QFile::rename does not replace an existing file, so the old wallet has to go first. It is
    // removed only here, when the new one is complete, so an earlier failure leaves it in place.
    QFile::remove(walletPath);
    if (!QFile::rename(building, walletPath))
        fail("cannot put the wallet in place");
    return 0;
}
