#include "ModelTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/TreeViewServices.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

using DBWallet::DDCardRec;

constexpr uint64_t kNewId = ~uint64_t(0);

uint32_t commitCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = file.read(512);
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.constData()) + 160;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The document's tree controller as the application's: it shows the facade's tree as it is now.
struct ModelTreeController : TreeControllerServices {
    explicit ModelTreeController(WalletDatabaseFile& file) : file(file) {}
    std::shared_ptr<WalletObject> objectAtIndexPath(const IndexPath& path) override
    {
        WalletObjectList level = file.categories();
        std::shared_ptr<WalletObject> object;
        for (int row : path) {
            if (row < 0 || row >= level.size()) return nullptr;
            object = level[row];
            level = object->children() ? *object->children() : WalletObjectList();
        }
        return object;
    }
    IndexPath indexPathOfObject(const WalletObject& object) override { return file.indexPathOfObject(object); }
    IndexPath selectionIndexPath() override { return selection; }
    void setSelectionIndexPath(const IndexPath& path) override { selection = path; }

    WalletDatabaseFile& file;
    IndexPath selection;
};

// An outline view that forgets which rows were expanded whenever the tree is reloaded.
struct OutlineDocument : RecordingDocument, TreeViewServices {
    explicit OutlineDocument(WalletDatabaseFile& file) : model(file) {}
    TreeControllerServices& treeController() override { return model; }
    TreeViewServices* treeView() override { return this; }
    bool itemIsExpanded(const WalletObject& object) override { return expanded.count(object.objectid()) > 0; }
    QModelIndex nodeForItem(const WalletObject& object) override
    {
        nodeAsked = object.objectid();
        return {};
    }
    void expandItem(const QModelIndex&) override
    {
        reexpanded.insert(nodeAsked);
        expanded.insert(nodeAsked);
    }
    int selectedRow() override { return -1; }
    QRect rectOfRow(int) override { return {}; }
    void setNeedsDisplayInRect(const QRect&) override {}
    bool selectWalletObject(const WalletObject& object) override
    {
        selected.push_back(object.objectid());
        model.selection = model.indexPathOfObject(object);
        return !model.selection.isEmpty();
    }

    ModelTreeController model;
    std::set<uint64_t> expanded, reexpanded;
    uint64_t nodeAsked = 0;
};

struct OutlineCardView : CardViewServices {
    explicit OutlineCardView(WalletDatabaseFile& file) : doc(file) {}
    DocumentServices* document() override { return &doc; }
    TreeControllerServices& treeController() override { return doc.model; }
    void refreshView() override {}
    OutlineDocument doc;
};

class MovingWithUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file.setErrorDelegate(&errors);
        file.setCardViewController(&view);
        view.doc.undo.setGroupsByEvent(false);
        ASSERT_TRUE(file.open(path, QString()));
        ASSERT_TRUE(file.loadCategories());
        home = addCategory("Home", nullptr);
        work = addCategory("Work", nullptr);
        sub = addCategory("Sub", home.get());
        ASSERT_TRUE(file.addNewCardWithName("Visa", kNewId, CardTemplate(0u), home.get(), &card));
        ASSERT_TRUE(file.addNewCardWithName("Lease", kNewId, CardTemplate(17u), sub.get(), &subCard));
        // The outline view collapses what it reloads.
        token = file.addObserver("categories", [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
            view.doc.expanded.clear();
        });
    }

    std::shared_ptr<CategoryObject> addCategory(const QString& name, CategoryObject* parent)
    {
        std::shared_ptr<CategoryObject> category;
        EXPECT_TRUE(file.addNewCategoryWithName(name, kNewId, parent, &category));
        return category;
    }

    // Where the committed file puts a card and a category: read from a copy of it through the engine.
    struct Places {
        uint64_t cardParent = 0;
        uint64_t categoryParent = 0;
    };
    Places committedPlaces(uint64_t cardId, uint64_t categoryId)
    {
        const QString copy = folder.file("snapshot.wlt");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        Places places;
        EngineWallet engine(copy);
        DDCardRec record;
        engine.readCard(cardId, record);
        places.cardParent = record.LongLongFieldValue(DDCardRec::PARENT_ID);
        DBWallet::Category* category = nullptr;
        EXPECT_EQ(engine.wallet.getCategory(categoryId, category), 0u);
        places.categoryParent = category && category->getParent() ? category->getParent()->getId() : 0;
        return places;
    }

    WalletFolder folder;
    QString path = folder.file("moving.wlt");
    RecordingErrorDelegate errors;
    WalletDatabaseFile file;
    OutlineCardView view{file};
    std::shared_ptr<CategoryObject> home, work, sub;
    std::shared_ptr<CardObject> card, subCard;
    ObservationToken token;
};

TEST_F(MovingWithUndoTest, CardMovesAndMovesBackWithUndoAndRedo)
{
    UndoManager& undo = view.doc.undo;
    view.doc.expanded = {home->objectid(), work->objectid()};
    uint32_t commits = commitCounter(path);

    WalletError error(0);
    ASSERT_TRUE(file.moveExistingChild(*card, work.get(), &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(commitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, work->objectid());
    EXPECT_EQ(describeTree(file.categories()), (QStringList{"category Home", "  category Sub", "    card Lease (17)",
                                                            "category Work", "  card Visa (0)"}));
    EXPECT_EQ(card->parent(), work.get());
    EXPECT_EQ(undo.undoActionName(), "Move Card \"Visa\"");
    EXPECT_EQ(view.doc.selected.back(), card->objectid());
    EXPECT_EQ(view.doc.reexpanded, (std::set<uint64_t>{home->objectid(), work->objectid()}))
        << "what was expanded before is expanded again";

    undo.undo();
    EXPECT_EQ(commitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, home->objectid());
    EXPECT_EQ(card->parent(), home.get());
    EXPECT_EQ(undo.redoActionName(), "Move Card \"Visa\"");

    undo.redo();
    EXPECT_EQ(commitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, work->objectid());
    EXPECT_EQ(card->parent(), work.get());
    EXPECT_TRUE(undo.canUndo());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MovingWithUndoTest, CategoryMovesWithItsContentsToTheTopAndBack)
{
    UndoManager& undo = view.doc.undo;
    ASSERT_TRUE(file.moveExistingChild(*sub, nullptr));
    EXPECT_EQ(committedPlaces(subCard->objectid(), sub->objectid()).categoryParent, 0u);
    EXPECT_EQ(describeTree(file.categories()), (QStringList{"category Home", "  card Visa (0)", "category Sub",
                                                            "  card Lease (17)", "category Work"}));
    EXPECT_EQ(undo.undoActionName(), "Move Category \"Sub\"");

    undo.undo();
    const Places places = committedPlaces(subCard->objectid(), sub->objectid());
    EXPECT_EQ(places.categoryParent, home->objectid());
    EXPECT_EQ(places.cardParent, sub->objectid());
    EXPECT_EQ(sub->parent(), home.get());

    // Into a category of its own; and a category moves as a whole into another one.
    ASSERT_TRUE(file.moveExistingChild(*sub, work.get()));
    EXPECT_EQ(committedPlaces(subCard->objectid(), sub->objectid()).categoryParent, work->objectid());
    file.close();
    EXPECT_EQ(describeFile(path), (QStringList{"category Home", "  card Visa (0)", "category Work", "  category Sub",
                                               "    card Lease (17)"}));
}

TEST_F(MovingWithUndoTest, RefusedMovesChangeNothing)
{
    const QStringList before = describeTree(file.categories());
    const uint32_t commits = commitCounter(path);
    const struct {
        const char* move;
        WalletObject* object;
        WalletObject* target;
        uint32_t code;
    } refused[] = {
        {"a category into one below it", home.get(), sub.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
        {"a category into itself", home.get(), home.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
        {"a card into a card", card.get(), subCard.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.move);
        WalletError error(0);
        EXPECT_FALSE(file.moveExistingChild(*c.object, c.target, &error));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(describeTree(file.categories()), before);
        EXPECT_EQ(commitCounter(path), commits);
    }
    EXPECT_FALSE(view.doc.undo.canUndo());

    // A card of the same name in the target stays the only one there.
    std::shared_ptr<CardObject> twin;
    ASSERT_TRUE(file.addNewCardWithName("Visa", kNewId, CardTemplate(0u), work.get(), &twin));
    WalletError error(0);
    EXPECT_FALSE(file.moveExistingChild(*card, work.get(), &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_CARD_ALREADY_EXISTS);
    EXPECT_EQ(card->parent(), home.get());
}

} // namespace
