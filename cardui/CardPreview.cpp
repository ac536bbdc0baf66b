/*
 * Renders one card as HTML in a text browser and renders it again when the card's AllProps key
 * reports a change. showWalletObject swaps the observed card, and reload does the conversion for
 * the first display as well as for later changes. Clicked anchors leave through linkClicked.
 */
#include "cardui/CardPreview.h"

#include "cardui/CardFieldLinks.h"
#include "cardui/html/CardTransforms.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"

CardPreview::CardPreview(QWidget* parent, const CardTransforms* transforms)
    : QTextBrowser(parent), m_transforms(transforms ? transforms : &CardTransforms::shared())
{
    setObjectName("cardPreview");
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The style sheet's output may refer to the card resources by relative paths.
    document()->setBaseUrl(QUrl(QStringLiteral("qrc:/card/")));
    connect(this, &QTextBrowser::anchorClicked, this, &CardPreview::linkClicked);
}

CardPreview::~CardPreview() { m_allProps.cancel(); }

void CardPreview::showWalletObject(WalletObject* object)
{
    clear();
    // The observation ends before m_card lets go of what may be the last reference to the old
    // card.
    m_allProps.cancel();
    m_card.reset();
    if (!object || !object->isCard())
        return;
    m_card = std::static_pointer_cast<CardObject>(object->shared_from_this());
    m_allProps = m_card->addObserver(
        CardKeys::AllProps, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { reload(); });
    reload();
}

void CardPreview::reload()
{
    if (!m_card)
        return;
    const QByteArray html = m_transforms->htmlString(*m_card);
    setHtml(QString::fromUtf8(html));
}

void CardPreview::linkClicked(const QUrl& url) { CardFieldLinks::openLink(url); }
