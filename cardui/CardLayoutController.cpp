/*
 * Feeds a card face with the fields of the selected card and sets how that face looks. Selecting a
 * card loads its type's field definitions and watches the card; a refresh then makes the view ask
 * back for its items before the colours, border, picture and icon are pushed. A click comes back
 * with an item index that is a position in the definition list. Wallet options are copied into
 * members and can overrule the card's settings. The view must outlive the controller.
 */
#include "cardui/CardLayoutController.h"

#include "cardui/BrandLogos.h"
#include "cardui/CardFieldLinks.h"
#include "cardui/IconList.h"
#include "cardui/ScalarColor.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <algorithm>

namespace {

constexpr uint32_t kNoteCard = 18;
constexpr uint32_t kPictureCard = 20;
constexpr int kTableFieldType = 5;
constexpr int kLogoFieldType = 6;

// A packed colour: red in the low byte, then green, then blue.
float lightness(uint64_t scalar)
{
    const float red = float(scalar & 0xFF) / 255.0f;
    const float green = float((scalar >> 8) & 0xFF) / 255.0f;
    const float blue = float((scalar >> 16) & 0xFF) / 255.0f;
    // Halfway between the weakest and the strongest channel: 0x0000FF is pure red and gives (0 +
    // 1) * 0.5 = 0.5, which the emboss code counts as light because it tests for less than 0.5.
    return (std::min({red, green, blue}) + std::max({red, green, blue})) * 0.5f;
}

// The cell kind of a field type: table, logo and user name show as text, a Fillgate web link as
// a web link, a password as a hidden value.
int cellKind(uint32_t fieldType)
{
    switch (fieldType) {
    case 5:
    case 6:
    case 8: return 0;
    case 7: return 2;
    case 9: return 1;
    default: return int(fieldType);
    }
}

// An option that forces YES (1), NO (2) or leaves the card to decide.
bool option(uint32_t value, bool cardDecides) { return value == 1 ? true : value == 2 ? false : cardDecides; }

} // namespace

CardLayoutController::CardLayoutController(CardLayoutView& view, FillgateService& fillgate)
    : m_view(view), m_fillgate(fillgate)
{
    m_view.setDataSource(this);
    m_view.setDelegate(this);
}

CardLayoutController::~CardLayoutController()
{
    m_cardObservation.cancel();
    setWalletFile(nullptr);
    m_view.setDataSource(nullptr);
    m_view.setDelegate(nullptr);
}

void CardLayoutController::setWalletFile(WalletDatabaseFile* wallet)
{
    // The old observers go before the pointer changes, since their callback reads the options
    // through m_wallet without a null check.
    m_walletObservations.clear();
    m_wallet = wallet;
    // Card ids and picture generations are only compared within one wallet; another wallet could
    // match both and bring up the wrong picture.
    m_picture.valid = false;
    if (!wallet)
        return;
    for (const char* key : {WalletFileKeys::GlobalCardOptionBorderShow, WalletFileKeys::GlobalCardOptionCornerShape,
                            WalletFileKeys::GlobalCardOptionIconShow, WalletFileKeys::GlobalCardOptionGradientShow,
                            WalletFileKeys::GlobalCardOptionHiddenFieldsShow})
        m_walletObservations.push_back(
            wallet->addObserver(key, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                readOptions();
                refreshView();
            }));
    readOptions();
}

void CardLayoutController::readOptions()
{
    m_borderShow = m_wallet->globalCardOptionBorderShow();
    m_cornerShape = m_wallet->globalCardOptionCornerShape();
    m_iconShow = m_wallet->globalCardOptionIconShow();
    m_gradientShow = m_wallet->globalCardOptionGradientShow();
    m_hiddenFieldsShow = m_wallet->globalCardOptionHiddenFieldsShow();
}

void CardLayoutController::selectCard(const std::shared_ptr<CardObject>& card)
{
    m_cardObservation.cancel();
    m_card = card;
    m_fieldDefinitionList =
        card ? CardDefinitions::sharedDefinitions().definitionForCardId(card->cardType())["Field Types"].toArray()
             : QJsonArray();
    if (card)
        m_cardObservation = card->addObserver(
            CardKeys::AllProps, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                // A note or picture card has no fields on a face.
                if (!m_card || m_card->cardType() == kPictureCard || m_card->cardType() == kNoteCard)
                    return;
                // The one way a change reaches the face: an edit, its undo and its redo alike.
                refreshView();
            });
    // The refresh reloads the view's items.
    refreshView();
}

int CardLayoutController::numberOfItemsInLayoutView(CardLayoutView&)
{
    if (!m_card)
        return 0;
    // A picture card reports one item, which itemForIndex leaves blank: with a count of 0 the view
    // would build no layout and draw no face.
    if (m_card->isPictureCard())
        return 1;
    int count = 0;
    for (const QJsonValue& entry : m_fieldDefinitionList) {
        // Only the leading run counts, which keeps an item's index equal to its position in the
        // list: shown, shown, not shown, shown gives 2.
        if (!entry.toObject()["ShowOnCard"].toBool())
            break;
        ++count;
    }
    return count;
}

std::shared_ptr<CardField> CardLayoutController::fieldForEntry(int index) const
{
    if (!m_card || index < 0 || index >= m_fieldDefinitionList.size())
        return nullptr;
    const QJsonObject entry = m_fieldDefinitionList[index].toObject();
    return m_card->fieldById(uint32_t(entry["FieldId"].toInt()) + WalletDatabaseFile::cardFieldIdBaseOffset());
}

std::shared_ptr<CardLayoutItem> CardLayoutController::itemForIndex(CardLayoutView&, int index)
{
    auto item = std::make_shared<CardLayoutItem>();
    if (!m_card || m_card->isPictureCard())
        return item;
    const QJsonObject entry = m_fieldDefinitionList[index].toObject();
    const std::shared_ptr<CardField> field = fieldForEntry(index);
    // A definition whose field the card lacks still yields an item, so the rows stay as defined;
    // it counts as type 0 and keeps the item's default label and text.
    const uint32_t fieldType = field ? field->type() : 0;
    if (field) {
        item->label = field->label();
        item->text = field->stringValue();
        item->isLink = CardFieldLinks::isLinkedField(*field);
        item->isCreditCardNumber = m_card->isCreditCard() && field->fieldId() == 32792;
    }
    item->labelAlignment = CardLayoutAlignment::kRight;
    item->textAlignment = CardLayoutAlignment::kLeft;
    item->textFont = entry["Font"].toInt();
    item->textWraps = entry["WordWrap"].toBool();
    item->endOfRow = entry["EndOfRow"].toBool();
    item->tableAlignment = entry["FieldType"].toInt() == kTableFieldType;
    item->dataType = cellKind(fieldType);
    item->showLabel = entry["ShowLabel"].toBool();
    // Layout codes: value alignment, label alignment, label above the value.
    struct Code {
        int value, label;
        bool vertical;
    };
    static const Code codes[] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {4, 4, false},
                                 {2, 2, true},  {2, 0, true},  {3, 0, true}};
    const int code = entry["Alignment"].toInt();
    // A code outside the table falls back to the first row. Code 5, for instance, picks {2, 0,
    // true}: value alignment 2, label alignment 0, label above; code 7 is past the end and picks
    // {0, 1, false}.
    const Code layout = code >= 0 && code < int(std::size(codes)) ? codes[code] : codes[0];
    item->textAlignment = layout.value;
    item->labelAlignment = layout.label;
    item->verticalOrientation = layout.vertical;
    if (item->dataType == 1)
        item->showHiddenText = cardHasHiddenFieldShowing();
    // The item's text must be set by now, since the logo is looked up from it. With no logo found,
    // a minimum height of 55 is set instead.
    if (entry["FieldType"].toInt() == kLogoFieldType && m_card->isCreditCard()) {
        item->textAlignment = CardLayoutAlignment::kRight;
        const QImage logo = checkForLogoForItem(*item);
        if (!logo.isNull())
            item->image = logo;
        else
            item->minHeight = 55;
    }
    return item;
}

QImage CardLayoutController::checkForLogoForItem(const CardLayoutItem& item)
{
    // A card picture at position 6 takes the logo's place; when it is missing or cannot be
    // decoded, the text decides.
    if (m_card && m_card->picturePosition() == 6) {
        const QImage picture = cardPicture();
        if (!picture.isNull())
            return picture;
    }
    return brandLogoForText(item.text);
}

void CardLayoutController::layoutViewReceivedClickOnItem(CardLayoutHost&, int itemIndex)
{
    if (const std::shared_ptr<CardField> field = fieldForEntry(itemIndex))
        CardFieldLinks::launchFieldLink(*field, m_fillgate);
}

void CardLayoutController::layoutViewDidToggleHiddenItem(CardLayoutHost&, int, bool showing)
{
    // A state forced by the wallet is not written to the card, so the card's own setting is still
    // there once the option is lifted.
    if (m_card && cardRemembersHiddenFieldState())
        m_card->setHasHiddenFieldShowing(showing);
}

QColor CardLayoutController::determineEmbossColor()
{
    const float card = lightness(m_card->cardColorScalar());
    QColor color;
    // The edge contrasts with the text and grows stronger as the card nears the edge's own colour:
    // dark text gets white at alpha 1.0 on a white card and 0.2 on a black one, light text gets
    // black at 1.0 on a black card and 0.2 on a white one.
    if (lightness(m_card->textColorScalar()) < 0.5f)
        color = QColor::fromRgbF(1, 1, 1, card * 0.8f + 0.2f);
    else
        color = QColor::fromRgbF(0, 0, 0, (1 - card) * 0.8f + 0.2f);
    return color;
}

QSizeF CardLayoutController::determineEmbossOffset()
{
    // Dark text gets its light edge below, light text its dark edge above.
    return QSizeF(0, lightness(m_card->textColorScalar()) < 0.5f ? 1.0 : -1.0);
}

bool CardLayoutController::cardHasBorder() { return option(m_borderShow, m_card && m_card->hasBorder()); }

bool CardLayoutController::cardHasRoundedCorners()
{
    // The values run the other way round from option(): 1 forces square corners, 2 forces round
    // ones, and others leave it to the card.
    return m_cornerShape == 1 ? false : m_cornerShape == 2 ? true : m_card && m_card->hasRoundCorners();
}

bool CardLayoutController::cardHasIconShowing() { return option(m_iconShow, m_card && m_card->hasIconShowing()); }

bool CardLayoutController::cardHasEffectShowing()
{
    return option(m_gradientShow, m_card && m_card->hasEffectShowing());
}

bool CardLayoutController::cardHasHiddenFieldShowing()
{
    return option(m_hiddenFieldsShow, m_card && m_card->hasHiddenFieldShowing());
}

bool CardLayoutController::cardRemembersHiddenFieldState()
{
    // With the visibility forced there is nothing to remember; 3 remembers whatever the card says,
    // and other values ask the card.
    if (m_hiddenFieldsShow == 1 || m_hiddenFieldsShow == 2)
        return false;
    if (m_hiddenFieldsShow == 3)
        return true;
    return m_card && m_card->doesRememberHiddenFieldState();
}

QImage CardLayoutController::cardPicture()
{
    if (!m_card)
        return {};
    const uint64_t generation = m_wallet ? m_wallet->pictureGeneration() : 0;
    // The valid flag is kept apart from the image, so a card found to have no picture is not
    // looked up again until the card or the generation changes.
    if (m_picture.valid && m_picture.cardId == m_card->objectid() && m_picture.generation == generation)
        return m_picture.image;
    QImage image;
    const QVariant picture = m_card->pictureObject();
    if (picture.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(picture.toByteArray());
    else if (picture.typeId() == QMetaType::QString)
        image = QImage(picture.toString());
    m_picture = {image, m_card->objectid(), generation, true};
    return image;
}

void CardLayoutController::refreshView()
{
    // Comes before the early return, so deselecting a card also empties the face.
    m_view.reloadData();
    if (!m_card || m_card->cardType() == kPictureCard)
        return;
    m_view.setCardColor(colorFromScalar(m_card->cardColorScalar()));
    m_view.setTextColor(colorFromScalar(m_card->textColorScalar()));
    m_view.setEmbossColor(determineEmbossColor());
    m_view.setEmbossOffset(determineEmbossOffset());
    m_view.setRoundedCorners(cardHasRoundedCorners());
    m_view.setBorder(cardHasBorder());
    m_view.setShineEffect(cardHasEffectShowing());
    m_view.setShadowOffset(QSizeF(4.0, -4.0));
    m_view.setShadowBlur(10.0);
    m_view.setCardPicture(cardPicture());
    m_view.setPicturePosition(int(m_card->picturePosition()));
    int scaling = 0;
    // Only the standard appearance maps the scaling type, 1 to 2, 2 to 0 and others to 1;
    // otherwise the scaling stays 0.
    if (m_card->hasStandardAppearance()) {
        const uint32_t type = m_card->downScalingType();
        scaling = type == 1 ? 2 : type == 2 ? 0 : 1;
    }
    m_view.setPictureScaling(scaling);
    const std::optional<WalletIcon> icon = cardHasIconShowing() ? m_card->icon() : std::nullopt;
    // The empty image matters: it removes the icon of the card shown before.
    m_view.setCardIcon(icon ? IconList::sharedIconList().getImageForIcon(*icon) : QImage());
    m_view.setIconPosition(m_card->cardType() == 3 || m_card->cardType() == 12 ? 3 : 5);
}
