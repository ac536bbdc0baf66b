/*
 * Checks what the model tells the outside when it changes: the calls to its host, and the notices
 * of its child lists. The fixture builds a small tree through the facade and empties the host's
 * call list, so a test sees just the calls of its own edits. After an edit, an undo or a redo, the
 * committed file is compared with the model through a copy. ChildListLog observes the lists and
 * turns each notice into a line of text that can be compared.
 */
#include "ModelTestSupport.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelKeys.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The tree with each card's icon number, as the model shows it or as a facade reads it.
QStringList describeWithIcons(const WalletObjectList& objects, const QString& indent = QString())
{
    QStringList lines;
    for (const auto& object : objects) {
        // Categories add their own line and then their children, indented by two more spaces, so
        // equal lists mean equal order and nesting as well as equal names and icons.
        if (object->isCard())
            lines.append(QString("%1%2 icon %3").arg(indent, object->name()).arg(object->icon()->iconNumber()));
        else
            lines += QStringList{indent + object->name()} + describeWithIcons(*object->children(), indent + "  ");
    }
    return lines;
}

class ModelHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each edit must be an undo step of its own, because the test takes back the move, the
        // icon and the rename one by one with no event loop running between them.
        open.host.undo.setGroupsByEvent(false);
        ASSERT_TRUE(open.file.loadCategories());
        ASSERT_TRUE(open.file.addNewCategoryWithName("Home", kNewId, nullptr, &home));
        ASSERT_TRUE(open.file.addNewCategoryWithName("Work", kNewId, nullptr, &work));
        ASSERT_TRUE(open.file.addNewCardWithName("Bank", kNewId, CardTemplate(17u), home.get(), &bank));
        ASSERT_TRUE(open.file.addNewCardWithName("Visa", kNewId, CardTemplate(0u), home.get(), &visa));
        // Building the tree may call the host too; those calls must not show up in the first
        // takeCalls of a test.
        open.host.calls.clear();
    }

    // What a fresh facade reads from the committed file (a copy, so this facade and its undo
    // steps stay as they are) must be what the model shows.
    void expectFileMatchesModel()
    {
        const QString copy = folder.file("snapshot.wlt");
        // QFile::copy does not overwrite, so the snapshot of an earlier call has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        OpenWallet fresh(copy);
        ASSERT_TRUE(fresh.file.loadCategories());
        EXPECT_EQ(describeWithIcons(fresh.file.categories()), describeWithIcons(open.file.categories()));
    }

    // Taking the calls also empties the list, so each check covers only what happened since the
    // one before.
    std::vector<std::string> takeCalls() { return std::exchange(open.host.calls, {}); }
    std::string select(const WalletObject& object) { return "select " + std::to_string(object.objectid()); }

    // The order of these members matters: path needs folder, and open needs path. They are
    // destroyed in reverse, so the wallet closes before its folder goes away.
    WalletFolder folder;
    QString path = folder.file("host.wlt");
    OpenWallet open{path};
    std::shared_ptr<CategoryObject> home, work;
    std::shared_ptr<CardObject> bank, visa;
};

TEST_F(ModelHostTest, EditsAndTheirUndoCallTheHostAsTheBehaviourImplies)
{
    using Calls = std::vector<std::string>;
    visa->setName("Amex"); // sorts before "Bank"
    EXPECT_EQ(takeCalls(), (Calls{select(*visa)}));
    // The rename moved the card to the front of the list, yet the host was asked only to select
    // it; a rebuild is announced only when the card changes its parent.
    EXPECT_EQ(home->children()->first(), visa);
    expectFileMatchesModel();

    visa->setIcon(WalletIcon(12));
    EXPECT_EQ(takeCalls(), (Calls{select(*visa)}));
    expectFileMatchesModel();

    ASSERT_TRUE(open.file.moveExistingChild(*visa, work.get()));
    EXPECT_EQ(takeCalls(), (Calls{"will rebuild", "did rebuild", select(*visa)}));
    expectFileMatchesModel();

    UndoManager& undo = open.host.undo;
    // Steps come back newest first: the move, then the icon, then the rename. Each undo must cause
    // the same host calls as the edit it reverses.
    EXPECT_EQ(undo.undoActionName(), "Move Card \"Amex\"");
    undo.undo();
    EXPECT_EQ(takeCalls(), (Calls{"will rebuild", "did rebuild", select(*visa)}));
    EXPECT_EQ(visa->parent(), home.get());
    expectFileMatchesModel();

    EXPECT_EQ(undo.undoActionName(), "Change Icon");
    undo.undo();
    EXPECT_EQ(takeCalls(), (Calls{select(*visa)}));
    // The card had no icon of its own before the edit, so undoing it leads back to the default
    // icon for type 0, the type of its template.
    EXPECT_EQ(open.file.getIconForCard(visa->objectid())->iconNumber(),
              WalletDatabaseFile::defaultIconForCardType(0).iconNumber());
    expectFileMatchesModel();

    EXPECT_EQ(undo.undoActionName(), "Rename Card");
    undo.undo();
    EXPECT_EQ(takeCalls(), (Calls{select(*visa)}));
    EXPECT_EQ(visa->name(), "Visa");
    EXPECT_EQ(home->children()->last(), visa);
    expectFileMatchesModel();

    // Redo runs the same steps forward again.
    undo.redo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(visa->name(), "Amex");
    EXPECT_EQ(visa->parent(), work.get());
    expectFileMatchesModel();
    EXPECT_TRUE(open.errors.reports.empty());

    // A category's rename and icon go the same way.
    open.host.calls.clear();
    home->setName("House");
    home->setIcon(WalletIcon(5));
    EXPECT_EQ(takeCalls(), (Calls{select(*home), select(*home)}));
}

// Every child list of the tree, watched: each announcement with the list's size when it is told,
// so "will" must see the list as it was and "did" as it is; announcements must not nest.
class ChildListLog {
public:
    explicit ChildListLog(WalletDatabaseFile& file) : m_file(file)
    {
        // The top-level list is announced by the file under its own key, not by the root category,
        // which serves here only to give the size of the list.
        watch(file, *file.rootCategory(), WalletFileKeys::Categories, "top");
        watchTree(file.categories());
    }

    // Only categories that exist now are watched. One that is added later stays unobserved until a
    // new log is built, as the test does after adding "Sub".
    void watchTree(const WalletObjectList& objects)
    {
        for (const auto& object : objects)
            if (!object->isCard()) {
                auto& category = static_cast<CategoryObject&>(*object);
                watch(category, category, CategoryKeys::Children, category.name().toStdString());
                watchTree(*category.children());
            }
    }

    std::vector<std::string> take() { return std::exchange(m_events, {}); }
    int deepestNesting() const { return m_deepest; }

private:
    void watch(KeyValueObservable& owner, CategoryObject& list, const char* key, std::string name)
    {
        // The final argument asks for a notice before the change as well as after it. The observer
        // holds this and a reference to the category, so the log must stay in place and the
        // category must live as long as the token.
        m_tokens.push_back(owner.addObserver(
            key,
            [this, &list, name](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
                // A notice before a change adds one and the notice after it takes one away, so
                // separate changes reach a depth of 1 and a change begun inside another would
                // reach 2.
                m_depth += change.isPrior ? 1 : -1;
                m_deepest = std::max(m_deepest, m_depth);
                // The kind is used as an index, so these words must keep the order of the values
                // in KeyValueChangeKind.
                const char* kinds[] = {"set", "insert", "remove", "replace", "move"};
                std::string event =
                    std::string(change.isPrior ? "will " : "did ") + name + " " + kinds[int(change.kind)];
                for (size_t row : change.indexes)
                    event += " " + std::to_string(row);
                if (change.kind == KeyValueChangeKind::Move)
                    event += " " + placeName(change.move.fromParent) + ":" + std::to_string(change.move.fromRow) +
                             " to " + placeName(change.move.toParent) + ":" + std::to_string(change.move.toRow);
                event += " (size " + std::to_string(list.children()->size()) + ")";
                m_events.push_back(event);
            },
            true));
    }

    std::string placeName(uint64_t id) const
    {
        // The top level has no object that this lookup finds, so an id without one is written as
        // "top".
        const auto object = m_file.objectWithID(id);
        return object ? object->name().toStdString() : "top";
    }

    WalletDatabaseFile& m_file;
    std::vector<ObservationToken> m_tokens;
    std::vector<std::string> m_events;
    int m_depth = 0;
    int m_deepest = 0;
};

TEST_F(ModelHostTest, ChildListsAnnounceEachChangeBeforeAndAfterWithoutNesting)
{
    using Events = std::vector<std::string>;
    std::shared_ptr<CategoryObject> sub;
    {
        // This log ends with the block. The next one is built when "Sub" is already in the tree,
        // so that it watches its list too.
        ChildListLog log(open.file);
        ASSERT_TRUE(open.file.addNewCategoryWithName("Sub", kNewId, home.get(), &sub));
        EXPECT_EQ(log.take(), (Events{"will Home insert 0 (size 2)", "did Home insert 0 (size 3)"}))
            << "a nested category";
        EXPECT_EQ(log.deepestNesting(), 1);
    }
    ChildListLog log(open.file);
    std::shared_ptr<CardObject> card;
    ASSERT_TRUE(open.file.addNewCardWithName("Car", kNewId, CardTemplate(17u), home.get(), &card));
    EXPECT_EQ(log.take(), (Events{"will Home insert 2 (size 3)", "did Home insert 2 (size 4)"})) << "add a card";

    // Home holds Sub, Bank, Car, Visa. As "Zoo" the card sorts behind "Visa", from row 2 to row 3;
    // the new row is counted with the card already taken out of its old place.
    card->setName("Zoo");
    EXPECT_EQ(log.take(),
              (Events{"will Home move Home:2 to Home:3 (size 4)", "did Home move Home:2 to Home:3 (size 4)"}))
        << "a rename that re-sorts";
    card->setName("Zoe");
    EXPECT_TRUE(log.take().empty()) << "a rename that keeps the row moves nothing";

    ASSERT_TRUE(open.file.moveExistingChild(*card, work.get()));
    EXPECT_EQ(log.take(),
              (Events{"will Home move Home:3 to Work:0 (size 4)", "did Home move Home:3 to Work:0 (size 3)"}))
        << "a move to another category is one move, told by the list it leaves";
    // The category lands between "Home" and "Work", which is row 1 of the top level. The size is
    // that of the list it leaves, so it falls from 3 to 2.
    ASSERT_TRUE(open.file.moveExistingChild(*sub, nullptr));
    EXPECT_EQ(log.take(),
              (Events{"will Home move Home:0 to top:1 (size 3)", "did Home move Home:0 to top:1 (size 2)"}));
    ASSERT_TRUE(open.file.moveExistingChild(*sub, home.get()));
    EXPECT_EQ(log.take(), (Events{"will top move top:1 to Home:0 (size 3)", "did top move top:1 to Home:0 (size 2)"}));

    ASSERT_TRUE(open.file.deleteCard(*card, false));
    EXPECT_EQ(log.take(), (Events{"will Work remove 0 (size 1)", "did Work remove 0 (size 0)"})) << "delete a card";
    EXPECT_EQ(log.deepestNesting(), 1);
}

} // namespace
