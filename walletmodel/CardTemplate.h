#pragma once
#include "walletmodel/WalletIcon.h"
#include "walletmodel/WalletModelConstants.h"

#include <QString>

#include <cstdint>
#include <optional>

// What a new card is made from: a built-in card type, or a user template (a card of the template
// wallet, found by its name) built on a card type. An empty name means no template.
class CardTemplate {
public:
    // The default card type.
    CardTemplate() = default;
    explicit CardTemplate(uint32_t cardType) : m_cardType(cardType) {}
    // A user template on the default card type.
    explicit CardTemplate(const QString& templateName) : m_templateName(templateName) {}

    [[nodiscard]] uint32_t cardType() const { return m_cardType; }
    void setCardType(uint32_t cardType) { m_cardType = cardType; }
    const QString& templateName() const { return m_templateName; }
    void setTemplateName(const QString& name) { m_templateName = name; }
    bool hasTemplateName() const { return !m_templateName.isEmpty(); }
    const std::optional<WalletIcon>& icon() const { return m_icon; }
    void setIcon(std::optional<WalletIcon> icon) { m_icon = std::move(icon); }

    // The template's name, else the card type's name.
    QString cardTypeName() const;

    // Named templates compare by name; a named one never equals an unnamed one; two unnamed ones
    // compare by card type.
    bool isEqual(const CardTemplate& other) const;

private:
    uint32_t m_cardType = kDefaultCardType;
    QString m_templateName;
    std::optional<WalletIcon> m_icon;
};
