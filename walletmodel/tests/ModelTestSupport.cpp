/*
 * Gives the model tests two ways into a wallet file: EngineWallet writes and reads records
 * directly through the engine, and OpenWallet runs the facade with a recording host and error
 * delegate. Comparing the two shows whether the facade stored what it displays. The tree is turned
 * into lines of text for such comparisons. Each adding method of EngineWallet commits before it
 * returns, so another reader of the file sees the result.
 */
#include "ModelTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

EngineWallet::EngineWallet(const QString& path)
{
    bool created = false;
    EXPECT_EQ(wallet.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
    // Only a newly created file gets the no-password setup and its commit; an existing wallet is
    // opened as it is.
    if (created) {
        EXPECT_EQ(wallet.setNoPassword(), 0u);
        EXPECT_EQ(wallet.commit(), 0u);
    }
}

EngineWallet::~EngineWallet() { close(); }

uint64_t EngineWallet::addCategory(const wchar_t* name, uint64_t parentId)
{
    // The categories must be loaded before a parent can be looked up or a category appended.
    EXPECT_EQ(wallet.loadCategories(), 0u);
    auto* category = new DBWallet::Category;
    category->setName(name);
    category->setId(DBWallet::newUniqueId());
    // The id is noted before the object is handed to its parent or to the wallet, and nothing here
    // deletes that object afterwards.
    const uint64_t id = category->getId();
    if (parentId) {
        DBWallet::Category* parent = nullptr;
        EXPECT_EQ(wallet.getCategory(parentId, parent), 0u);
        parent->addChild(category);
        // A child is hung into the loaded tree, which is then saved as a whole, while a top-level
        // category goes in through appendCategory.
        EXPECT_EQ(wallet.saveCategories(), 0u);
    } else {
        EXPECT_EQ(wallet.appendCategory(category), 0u);
    }
    EXPECT_EQ(wallet.commit(), 0u);
    return id;
}

uint64_t EngineWallet::addCard(const wchar_t* name, uint64_t parentId, int32_t type,
                               const std::function<void(DBWallet::DDCardRec&)>& extra)
{
    DBWallet::DDCardRec card;
    EXPECT_EQ(card.CreateCard(name, parentId, type, ~uint64_t(0)), 0u);
    // The hook runs before the card is added, so its changes are part of the first stored record.
    if (extra)
        extra(card);
    EXPECT_EQ(wallet.addCard(card, true), 0u);
    EXPECT_EQ(wallet.commit(), 0u);
    return card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
}

uint64_t EngineWallet::addShortcut(const wchar_t* name, uint64_t parentId, uint64_t sourceId)
{
    DBWallet::DDCardRec card;
    EXPECT_EQ(card.CreateShortcut(name, parentId, sourceId), 0u);
    EXPECT_EQ(wallet.addCard(card, true), 0u);
    EXPECT_EQ(wallet.commit(), 0u);
    return card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
}

void EngineWallet::readCard(uint64_t cardId, DBWallet::DDCardRec& card)
{
    // A failed assertion leaves only this method, not the calling test, which then goes on with
    // the record as it stands.
    ASSERT_EQ(wallet.getCard(cardId, card), 0u);
    if (card.IsEncrypted()) {
        ASSERT_EQ(card.Decrypt(wallet), 0u);
    }
}

bool EngineWallet::cardExists(uint64_t cardId)
{
    bool exists = false;
    EXPECT_EQ(wallet.doesCardExist(cardId, exists), 0u);
    return exists;
}

void EngineWallet::close() { wallet.close(); }

namespace {

void describe(const WalletObjectList& objects, const QString& indent, QStringList& lines)
{
    for (const auto& object : objects) {
        if (object->isCard()) {
            auto& card = static_cast<CardObject&>(*object);
            lines.append(QString("%1%2 %3 (%4)").arg(indent, card.kind(), card.name()).arg(card.cardType()));
        } else {
            lines.append(QString("%1category %2").arg(indent, object->name()));
            describe(*object->children(), indent + "  ", lines);
        }
    }
}

} // namespace

QStringList describeTree(const WalletObjectList& objects)
{
    QStringList lines;
    describe(objects, QString(), lines);
    return lines;
}

QStringList describeFile(const QString& path)
{
    // This opens the path itself and not a copy, so callers close their own facade first.
    OpenWallet reopened(path);
    EXPECT_TRUE(reopened.file.loadCategories());
    return describeTree(reopened.file.categories());
}

OpenWallet::OpenWallet(const QString& path)
{
    // Host and delegate are set before the file is opened, so they are in place for anything that
    // opening reports.
    file.setModelHost(&host);
    file.setErrorDelegate(&errors);
    WalletError error(0);
    EXPECT_TRUE(file.open(path, QString(), &error)) << error.localizedDescription().toStdString();
}

OpenWallet::~OpenWallet() { file.close(); }
