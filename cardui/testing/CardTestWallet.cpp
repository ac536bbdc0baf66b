/*
 * Sets up a wallet file with one category for tests to add cards to. The wallet is opened and its
 * categories loaded before the category is added, and addCard looks it up by the id kept here.
 */
#include "CardTestWallet.h"

#include "walletmodel/CardField.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletError.h"

#include <gtest/gtest.h>

CardTestWallet::CardTestWallet()
{
    EXPECT_TRUE(wallet.open(m_folder.filePath("Test.wlt"), QString()));
    EXPECT_TRUE(wallet.loadCategories());
    std::shared_ptr<CategoryObject> category;
    EXPECT_TRUE(wallet.addNewCategoryWithName("Cards", ~uint64_t(0), nullptr, &category));
    categoryId = category->objectid();
}

// m_folder is declared after wallet and so destroyed first; the file is closed before that.
CardTestWallet::~CardTestWallet() { wallet.close(); }

std::shared_ptr<CardObject> CardTestWallet::addCard(uint32_t cardType,
                                                    const std::vector<std::pair<uint32_t, QString>>& values)
{
    std::shared_ptr<CardObject> card;
    auto category = wallet.categoryWithID(categoryId);
    EXPECT_NE(category, nullptr);
    WalletError error(0);
    EXPECT_TRUE(wallet.addNewCardWithName(QString("Card %1").arg(++m_cards), ~uint64_t(0), CardTemplate(cardType),
                                          category.get(), &card, &error))
        << error.code() << " " << error.localizedDescription().toStdString();
    // EXPECT does not stop the function, so a failed add returns null. An unknown field id fails
    // the test but still returns the card.
    if (!card)
        return nullptr;
    for (const auto& [id, value] : values) {
        auto field = card->fieldById(id);
        EXPECT_NE(field, nullptr) << id;
        if (field)
            field->setObjectValue(value);
    }
    return card;
}
