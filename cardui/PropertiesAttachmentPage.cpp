/*
 * Shows the state of one card's attachment and offers to replace, remove, open or extract it. The
 * actions that change it write only to the card; the card's announcement then runs fill(), which
 * sets the labels and buttons. File panels and the confirmation run modally, and the page can be
 * destroyed meanwhile, so each action checks a guarded pointer to the page before it goes on.
 */
#include "cardui/PropertiesAttachmentPage.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/FilePanel.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesAttachmentPage.h"
#include "walletmodel/CardAttachment.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"

#include <QPointer>
#include <QUrl>

using PropertiesText::localized;

PropertiesAttachmentPage::PropertiesAttachmentPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PropertiesAttachmentPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->embedAttachmentButton, &QPushButton::clicked, this, [this] { embedCardAttachment(); });
    connect(m_ui->removeAttachmentButton, &QPushButton::clicked, this, [this] { removeCardAttachment(); });
    connect(m_ui->openAttachmentButton, &QPushButton::clicked, this, [this] { openCardAttachment(); });
}

PropertiesAttachmentPage::~PropertiesAttachmentPage() = default;

void PropertiesAttachmentPage::setCard(const std::shared_ptr<CardObject>& card)
{
    // Ends the previous card's observation first, so its later changes do not refill the page for
    // the new card.
    m_cardObservation.cancel();
    m_card = card;
    // Only the attachment is watched; edits to the card's other properties do not refill this
    // page.
    if (card)
        m_cardObservation = card->addObserver(
            CardKeys::Attachment, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { fill(); });
    fill();
}

void PropertiesAttachmentPage::fill()
{
    const CardAttachment* attachment = m_card ? m_card->attachment() : nullptr;
    // A pointer alone is not enough: the card may hold an attachment object that reports nothing
    // present.
    const bool present = attachment && attachment->isPresent();
    m_ui->attachmentNameLabel->setText(present ? attachment->name() : localized("No Attachment"));
    // Three cases: nothing stored gives an empty label, a linked file is named as separate, and
    // anything else as part of the wallet.
    m_ui->attachmentStorageLabel->setText(!present                 ? QString()
                                          : attachment->isLinked() ? localized("In a Separate File")
                                                                   : localized("In This Wallet"));
    // Without an attachment the button reads "Extract File" but is disabled just below.
    m_ui->openAttachmentButton->setText(present && attachment->isLinked() ? localized("Open File")
                                                                          : localized("Extract File"));
    m_ui->openAttachmentButton->setEnabled(present);
    m_ui->removeAttachmentButton->setEnabled(present);
}

void PropertiesAttachmentPage::embedCardAttachment()
{
    // Takes a share of the card before the panel opens, so the chosen file goes to the card the
    // user started from, even if the page shows another one by then.
    const std::shared_ptr<CardObject> card = m_card;
    if (!card)
        return;
    FilePanel panel;
    panel.title = localized("Choose Attachment");
    panel.message = localized("Choose a document to attach to the card.");
    panel.prompt = localized("Choose");
    panel.parentWindow = window();
    QPointer<PropertiesAttachmentPage> self(this);
    const QString path = panel.run();
    // A null path means no file was chosen, and the card keeps its present attachment.
    if (self && !path.isNull())
        card->setAttachment(CardAttachment(path, false));
}

void PropertiesAttachmentPage::removeCardAttachment()
{
    Alert confirm;
    confirm.messageText = localized("Confirm Remove");
    confirm.informativeText = QStringLiteral("Are you sure you want to remove the file attachment?");
    // The order matters: "Yes" is the first button, and the test below takes firstButtonReturn as
    // consent.
    confirm.buttons = QStringList{localized("Yes"), localized("No")};
    confirm.parentWindow = window();
    QPointer<PropertiesAttachmentPage> self(this);
    const int answer = confirm.runModal();
    if (self && answer == Alert::firstButtonReturn && m_card)
        m_card->setAttachment(CardAttachment(QString(), false));
}

void PropertiesAttachmentPage::openCardAttachment()
{
    const CardAttachment* attachment = m_card ? m_card->attachment() : nullptr;
    if (!attachment || !attachment->isPresent())
        return;
    // A linked file lies outside the wallet, so it is handed to the system by its path and no save
    // panel is needed.
    if (attachment->isLinked()) {
        AppSeams::urlOpener().openUrl(QUrl::fromLocalFile(attachment->path()));
        return;
    }
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.fileName = attachment->name();
    panel.parentWindow = window();
    QPointer<PropertiesAttachmentPage> self(this);
    const QString path = panel.run();
    // The page is tested first, because m_card below may be read only while the page exists.
    if (!self || path.isNull())
        return;
    // Fetched again instead of using the pointer from before the panel, which may no longer be
    // valid if the card or its attachment changed during the run.
    if (const CardAttachment* current = m_card ? m_card->attachment() : nullptr)
        current->extractAttachmentToFile(path);
}
