/*
 * Shows the card's picture and its position, and lets the user embed, remove or place it. The
 * buttons and the pop-up only change the card; the page is refreshed by fill(), which runs from
 * setCard() and from the observers of the two picture keys.
 */
#include "cardui/PropertiesPicturePage.h"

#include "appkit/FilePanel.h"
#include "cardui/PicturePositions.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesPicturePage.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"

#include <QPointer>

using PropertiesText::localized;

PropertiesPicturePage::PropertiesPicturePage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PropertiesPicturePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->embedPictureButton, &QPushButton::clicked, this, [this] { embedCardPicture(); });
    connect(m_ui->removePictureButton, &QPushButton::clicked, this, [this] { removeCardPicture(); });
    // The item's data holds the position's ID, which need not equal its index. activated is not
    // emitted when fill() sets the index, so a refresh writes nothing back.
    connect(m_ui->backgroundPositionPopUp, &QComboBox::activated, this, [this](int item) {
        if (m_card)
            m_card->setPicturePosition(m_ui->backgroundPositionPopUp->itemData(item).toUInt());
    });
}

PropertiesPicturePage::~PropertiesPicturePage() = default;

void PropertiesPicturePage::setCard(const std::shared_ptr<CardObject>& card)
{
    // The previous card's observers go first, so its changes no longer refresh this page.
    m_cardObservations.clear();
    m_card = card;
    if (card)
        for (const char* key : {CardKeys::Picture, CardKeys::PicturePosition})
            m_cardObservations.push_back(card->addObserver(
                key, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { fill(); }));
    fill();
}

void PropertiesPicturePage::fill()
{
    QComboBox& positions = *m_ui->backgroundPositionPopUp;
    if (!m_card) {
        positions.clear();
        return;
    }
    // The list is made again only when it differs: a change may come while the user picks from it.
    const PicturePositions::PositionList& list = PicturePositions::picturePositionList(*m_card);
    // Count and IDs are compared in order; a changed name alone does not rebuild the list.
    bool same = positions.count() == list.size();
    for (int i = 0; same && i < positions.count(); ++i)
        same = positions.itemData(i) == list[i].value("ID");
    if (!same) {
        positions.clear();
        for (const QVariantMap& position : list)
            positions.addItem(position.value("Name").toString(), position.value("ID"));
    }
    // A position missing from the list gives -1, which leaves the pop-up without a choice.
    positions.setCurrentIndex(positions.findData(m_card->picturePosition()));
    const QVariant picture = m_card->pictureObject();
    QImage image;
    // The picture is either encoded image data or a file path; anything else leaves the image
    // null.
    if (picture.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(picture.toByteArray());
    else if (picture.typeId() == QMetaType::QString)
        image = QImage(picture.toString());
    // The preview fits within 200 by 120: an 800 by 600 picture is scaled to 160 by 120.
    if (image.isNull())
        m_ui->backgroundPreview->setText(localized("No Picture"));
    else
        m_ui->backgroundPreview->setPixmap(QPixmap::fromImage(image.scaled(200, 120, Qt::KeepAspectRatio)));
    // This depends on the stored value, not the decoded image, so a picture that cannot be read
    // can still be removed.
    m_ui->removePictureButton->setEnabled(!picture.isNull() && picture.isValid());
}

void PropertiesPicturePage::embedCardPicture()
{
    // The local pointer keeps the card alive and remains the target even if setCard() switches
    // cards while the panel is open.
    const std::shared_ptr<CardObject> card = m_card;
    if (!card)
        return;
    FilePanel panel;
    panel.title = localized("Choose Picture");
    panel.message = localized("Choose a picture to attach to the card.");
    panel.allowedFileTypes = {"bmp", "jpg", "jpeg", "png"};
    panel.parentWindow = window();
    // Becomes null if the page is destroyed while the panel runs; nothing is embedded then, nor
    // when the path is null.
    QPointer<PropertiesPicturePage> self(this);
    const QString path = panel.run();
    if (self && !path.isNull())
        card->embedPicture(path);
}

void PropertiesPicturePage::removeCardPicture()
{
    if (m_card)
        m_card->removePicture();
}
