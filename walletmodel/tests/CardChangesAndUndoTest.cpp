/*
 * Checks that edits to cards, fields and categories reach the model, the observers, the wallet
 * file and the undo stack together. The fixture opens a fresh wallet with one category and one
 * card, and the tests compare the objects in memory with values read again through the wallet or
 * from a copy of its file. Edits either go straight to the file, each with its undo step, or are
 * held between suspendChanges and saveChanges or cancelChanges. Further tests cover closing a
 * wallet with steps pending, field roles, and how date values are stored and repaired.
 */
#include "ModelTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/FieldDate.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

// Every announcement a card makes, before and after.
struct AnnouncementLog {
    std::vector<std::string> events;
    // Held as long as the log itself. The callbacks capture this, so a log must not be moved while
    // it is watching.
    std::vector<ObservationToken> tokens;
    void watch(KeyValueObservable& object, std::initializer_list<const char*> keys)
    {
        for (const char* key : keys)
            tokens.push_back(object.addObserver(
                key,
                [this](KeyValueObservable&, const std::string& observed, const KeyValueChange& change) {
                    // The final argument of addObserver asks for the notice before the change as
                    // well; isPrior tells the two apart.
                    events.push_back((change.isPrior ? "will " : "did ") + observed);
                },
                true));
    }
};

class CardChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open.file.loadCategories());
        WalletError error(0);
        ASSERT_TRUE(open.file.addNewCategoryWithName("Web", kNewId, nullptr, &category, &error));
        ASSERT_TRUE(open.file.addNewCardWithName("Shop", kNewId, CardTemplate(23u), category.get(), &card, &error));
        // With grouping by event off, each edit is a step of its own and the tests can undo them
        // one at a time.
        open.host.undo.setGroupsByEvent(false);
    }

    // The card's name as the committed file holds it, read from a copy through the engine (the
    // facade stays open, so its undo steps stay).
    QString storedName()
    {
        const QString copy = folder.file("snapshot.wlt");
        // QFile::copy refuses to overwrite, and a test may call this several times, so the earlier
        // snapshot has to go first.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        wchar_t name[64] = {};
        EngineWallet engine(copy);
        DDCardRec stored;
        engine.readCard(card->objectid(), stored);
        stored.GetCharField(DDCardRec::NAME, name, 64);
        return QString::fromWCharArray(name);
    }

    // The order of these members matters: the path is built from the folder and the wallet is
    // opened at the path. They are destroyed in reverse, so the wallet goes before the folder that
    // holds its file.
    WalletFolder folder;
    QString path = folder.file("changes.wlt");
    OpenWallet open{path};
    std::shared_ptr<CategoryObject> category;
    std::shared_ptr<CardObject> card;
};

// Makes four edits while suspended, checks that the file still has the old values, then saves and
// checks both the order of the notices and the stored result.
TEST_F(CardChangesTest, SuspendedEditIsWrittenBySaveInsideOneAnnouncement)
{
    AnnouncementLog log, iconLog;
    log.watch(*card, {"allprops", "name", "icon", "fieldList"});
    iconLog.watch(*card, {"icon"});
    card->suspendChanges();
    card->setName("Market");
    card->fieldById(0x8017)->setObjectValue(QString("bob"));
    card->fieldById(0x8018)->setObjectValue(QString("secret"));
    card->setIcon(WalletIcon(9));
    // Asked of the wallet rather than the card, because the card object already carries the new
    // name.
    EXPECT_EQ(open.file.getNameForCard(card->objectid()), "Shop") << "nothing written while suspended";
    EXPECT_TRUE(open.file.getCompleteFieldListForCard(card->objectid())->at(1)->rawDBValue().isNull());

    // The logs are emptied here so that what follows counts the notices of saveChanges and not
    // those of the setters above.
    log.events.clear();
    iconLog.events.clear();
    EXPECT_TRUE(card->saveChanges());
    EXPECT_FALSE(card->changesSuspended());
    // Every aspect is announced before the writes and again after them, never in between.
    const auto firstDid = std::find_if(log.events.begin(), log.events.end(),
                                       [](const std::string& event) { return event.starts_with("did"); });
    // A first "did" at the very start would mean that a change was announced without its "will".
    ASSERT_NE(firstDid, log.events.begin());
    EXPECT_TRUE(std::all_of(log.events.begin(), firstDid, [](const auto& event) { return event.starts_with("will"); }));
    EXPECT_TRUE(std::all_of(firstDid, log.events.end(), [](const auto& event) { return event.starts_with("did"); }));
    // Two fields were edited, yet the field list is announced once for the whole save.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "will fieldList"), 1);
    // The second log watches the icon alone, which shows a single pair for it across the whole
    // save.
    EXPECT_EQ(iconLog.events, (std::vector<std::string>{"will icon", "did icon"}));

    EXPECT_EQ(open.file.getNameForCard(card->objectid()), "Market");
    const auto fields = open.file.getCompleteFieldListForCard(card->objectid());
    // Position 1 in the stored list is field 0x8017 and position 2 is 0x8018, in line with the
    // values set above.
    EXPECT_EQ(fields->at(1)->rawDBValue(), "bob");
    EXPECT_EQ(fields->at(2)->rawDBValue(), "secret");
    EXPECT_EQ(open.file.getIconForCard(card->objectid())->iconNumber(), 9);
    // A written field drops its change flags, or the next save would take it for edited again.
    EXPECT_EQ(card->fieldById(0x8017)->changeMask(), 0u);
    EXPECT_TRUE(open.errors.reports.empty());

    // Nothing flagged: both announcements, success.
    card->suspendChanges();
    log.events.clear();
    EXPECT_TRUE(card->saveChanges());
    // The log also watches name, icon and fieldList, so their absence shows that the flags of the
    // earlier save did not carry over.
    EXPECT_EQ(log.events, (std::vector<std::string>{"will allprops", "did allprops"}));
}

// A save is not all or nothing. It writes the name, then the fields, then the icon, and stops at
// the first failure, so what was written before it stays in the file.
TEST_F(CardChangesTest, SaveStopsAtTheFirstFailureInOrder)
{
    card->suspendChanges();
    card->setName("Market");
    card->fieldById(0x8017)->setObjectValue(QString("bob"));
    card->fieldById(0x8018)->setObjectValue(QString(40000, QChar('x'))); // too long for a record
    card->setIcon(WalletIcon(9));
    EXPECT_FALSE(card->saveChanges());
    // One failed save gives one report, although the icon was left unwritten too.
    ASSERT_EQ(open.errors.reports.size(), 1u);

    // The name and the first field came before the failing field; the icon after it.
    EXPECT_EQ(open.file.getNameForCard(card->objectid()), "Market");
    const auto fields = open.file.getCompleteFieldListForCard(card->objectid());
    EXPECT_EQ(fields->at(1)->rawDBValue(), "bob");
    EXPECT_TRUE(fields->at(2)->rawDBValue().isNull());
    EXPECT_EQ(open.file.getIconForCard(card->objectid())->iconNumber(), 31) << "the type's icon, untouched";
    // The model shows the file again.
    EXPECT_EQ(card->icon()->iconNumber(), 31);
    EXPECT_TRUE(card->fieldById(0x8018)->rawDBValue().isNull());
}

TEST_F(CardChangesTest, CancelBringsBackTheStoredValues)
{
    card->suspendChanges();
    card->setName("Market");
    card->setNotes("draft");
    card->setHasBorder(!card->hasBorder());
    // The setter has already flipped the border in the model, so the opposite of the present value
    // is the stored one.
    const bool storedBorder = !card->hasBorder();
    card->cancelChanges();
    EXPECT_EQ(card->name(), "Shop");
    EXPECT_TRUE(card->notes().isNull());
    EXPECT_EQ(card->hasBorder(), storedBorder);
    // Cancelling restores the values inside the same object; the category's list still holds the
    // card the test holds.
    EXPECT_EQ(category->children()->first(), card);
}

// Follows one rename through undo and redo. The name is read from a copy of the file at each
// stage, so a step that changed the model alone would not pass.
TEST_F(CardChangesTest, RenameUndoAndRedoThroughTheUndoManager)
{
    card->setName("Market");
    UndoManager& undo = open.host.undo;
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "Rename Card");
    EXPECT_EQ(storedName(), "Market");

    undo.undo();
    EXPECT_EQ(card->name(), "Shop");
    EXPECT_EQ(storedName(), "Shop");
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "Rename Card");

    undo.redo();
    EXPECT_EQ(storedName(), "Market");
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(open.host.selected.empty()) << "the renamed card is selected";

    // While the document rebuilds objects, setters leave the undo stack alone.
    undo.removeAllActions();
    // The stack was emptied first, so any step found afterwards could have come only from this
    // rename.
    open.host.undoRedoInProgress = true;
    card->setName("Quiet");
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(CardChangesTest, CategoryRenameAndIconAreUndoable)
{
    category->setName("Online");
    EXPECT_EQ(open.host.undo.undoActionName(), "Rename Category");
    category->setIcon(WalletIcon(7));
    EXPECT_EQ(open.host.undo.undoActionName(), "Change Icon");
    // The steps come back in reverse: this undo restores the icon, the next one the name.
    open.host.undo.undo();
    open.host.undo.undo();
    EXPECT_EQ(category->name(), "Web");
    // 1 is the icon the category had before it was set to 7.
    EXPECT_EQ(open.file.getIconForCategory(category->objectid())->iconNumber(), 1);
    open.host.undo.redo();
    // The single redo replays the older step, the rename, so the icon still has its value from
    // before.
    EXPECT_EQ(open.file.getIconForCategory(category->objectid())->iconNumber(), 1) << "redo renames first";
    EXPECT_EQ(category->name(), "Online");
    // The wallet is closed before its file is described, then opened again so that the fixture
    // ends with an open wallet.
    open.file.close();
    EXPECT_EQ(describeFile(path).first(), "category Online");
    ASSERT_TRUE(open.file.open(path, QString()));
}

// An undo step must find its card by identifier when it runs. Had it kept the old object, the undo
// would miss the one now in the tree.
TEST_F(CardChangesTest, UndoStepsActOnTheCardWithTheirIdentifier)
{
    card->setHasScrollBars(true);
    EXPECT_EQ(open.host.undo.undoActionName(), "Use Scroll Bars");
    // The tree was rebuilt: another object stands for the same card.
    ASSERT_TRUE(open.file.loadCategories());
    const auto rebuilt = std::static_pointer_cast<CardObject>(open.file.objectWithID(card->objectid()));
    ASSERT_TRUE(rebuilt);
    // From here card is the object from before the reload; it serves only to supply the
    // identifier.
    ASSERT_NE(rebuilt, card);
    // Confirms that the setting was on in the new object, so the later false is the work of the
    // undo.
    ASSERT_TRUE(rebuilt->hasScrollBars());
    open.host.undo.undo();
    EXPECT_FALSE(rebuilt->hasScrollBars());
    EXPECT_FALSE(open.file.getScalarPropertiesForCard(card->objectid())->hasScrollBars());
}

// Leaves three steps on the stack: notes of the first card, notes of the second, a field of the
// first. Undoing them walks back across both cards whichever one is selected.
TEST_F(CardChangesTest, AnUndoStepForOneCardReplaysOnItAfterTheSelectionMoved)
{
    std::shared_ptr<CardObject> other;
    ASSERT_TRUE(open.file.addNewCardWithName("Bank", kNewId, CardTemplate(23u), category.get(), &other));
    card->setNotes("first");
    other->setNotes("second");
    const auto field = card->fieldById(0x8016);
    field->setObjectValue(QString("Corner Shop"));
    open.host.selectObject(other->objectid()); // the user looks at the other card now
    // Drops the calls made so far, including the selection just above, so the log holds only what
    // the undo asks of the host.
    open.host.calls.clear();

    open.host.undo.undo();
    EXPECT_TRUE(open.file.getCompleteFieldListForCard(card->objectid())->first()->rawDBValue().isNull());
    EXPECT_EQ(open.host.calls, (std::vector<std::string>{"select " + std::to_string(card->objectid())}))
        << "the undone card is shown";
    open.host.undo.undo();
    EXPECT_EQ(open.file.getNotesForCard(other->objectid()), "") << "steps undo in reverse order";
    open.host.undo.undo();
    EXPECT_EQ(open.file.getNotesForCard(card->objectid()), "");
    EXPECT_EQ(other->notes(), "");
    EXPECT_TRUE(open.errors.reports.empty());
}

// The host outlives the wallet object here, so steps left on its stack could reach a wallet that
// is gone. Closing the wallet and replacing its host must each take the steps away.
TEST(CardUndoAfterClose, DoesNothingOnceTheDocumentClosed)
{
    WalletFolder folder;
    const QString path = folder.file("closing.wlt");
    RecordingHost host;
    host.undo.setGroupsByEvent(false);
    {
        WalletDatabaseFile file;
        file.setModelHost(&host);
        ASSERT_TRUE(file.open(path, QString()));
        ASSERT_TRUE(file.loadCategories());
        std::shared_ptr<CategoryObject> category;
        std::shared_ptr<CardObject> card;
        ASSERT_TRUE(file.addNewCategoryWithName("Web", kNewId, nullptr, &category));
        ASSERT_TRUE(file.addNewCardWithName("Shop", kNewId, CardTemplate(23u), category.get(), &card));
        card->setName("Market");
        category->setIcon(WalletIcon(4));
        // With the rename and the icon above, this leaves steps of three kinds for closing to
        // remove.
        ASSERT_TRUE(file.moveExistingChild(*category, nullptr));
        ASSERT_TRUE(host.undo.canUndo());
        file.close();
        EXPECT_FALSE(host.undo.canUndo()) << "closing takes the document's steps back";
        // The wallet is closed but its object still exists; the call after this block covers the
        // time when it does not.
        host.undo.undo();
    }
    host.undo.undo(); // the facade is gone as well
    {
        // A second wallet object opens the same file, where the card is called Market from the
        // first part.
        WalletDatabaseFile file;
        RecordingHost other;
        file.setModelHost(&other);
        ASSERT_TRUE(file.open(path, QString()));
        ASSERT_TRUE(file.loadCategories());
        const auto card = std::static_pointer_cast<CardObject>(file.categories()[0]->children()->first());
        other.undo.setGroupsByEvent(false);
        card->setName("Shop");
        ASSERT_TRUE(other.undo.canUndo());
        // Here the wallet stays open and only the host goes, so the removal cannot be due to
        // closing.
        file.setModelHost(nullptr);
        EXPECT_FALSE(other.undo.canUndo()) << "a host that is replaced loses the facade's steps";
        other.undo.undo();
        EXPECT_TRUE(host.reportedErrors.empty());
    }
    // The second part renamed Market to Shop. Had the last undo still run its step, the file would
    // say Market.
    EXPECT_EQ(describeFile(path), (QStringList{"category Web", "  card Shop (23)"}));
}

TEST_F(CardChangesTest, FieldValueEditIsUndoable)
{
    // The edit is made on the field, but it is the card that is watched: a field's change must be
    // passed on to its card.
    AnnouncementLog log;
    log.watch(*card, {"fieldList"});
    const auto field = card->fieldById(0x8016);
    field->setObjectValue(QString("Corner Shop"));
    EXPECT_EQ(open.host.undo.undoActionName(), "\"Site Name\" Edit");
    EXPECT_EQ(log.events, (std::vector<std::string>{"will fieldList", "did fieldList"})) << "the card view redraws";
    open.host.undo.undo();
    EXPECT_TRUE(field->rawDBValue().isNull());
    EXPECT_TRUE(open.file.getCompleteFieldListForCard(card->objectid())->first()->rawDBValue().isNull());

    // Setting the stored value again changes nothing.
    open.host.undo.removeAllActions();
    // The undo above brought the field back to null, and an empty QVariant stands for that same
    // value, so no step may be recorded.
    field->setObjectValue(QVariant());
    EXPECT_FALSE(open.host.undo.canUndo());
}

// Within a card, a log-in role belongs to one field. Giving it to another takes it from the
// earlier holder, in the model and in the file.
TEST_F(CardChangesTest, OneFieldPerLogInRole)
{
    // A web site card has its user name in 0x8017 (type 8); giving 0x801A type 8 demotes it.
    const auto other = card->fieldById(0x801A);
    ASSERT_EQ(card->fieldById(0x8017)->type(), 8u);
    other->setType(8);
    EXPECT_EQ(card->fieldById(0x8017)->type(), 0u);
    EXPECT_EQ(other->type(), 8u);
    // Read again from the wallet, because the demoted field must be written as well as the one
    // that was set.
    const auto stored = open.file.getCompleteFieldListForCard(card->objectid());
    for (const auto& field : *stored) {
        if (field->fieldId() == 0x8017) {
            EXPECT_EQ(field->type(), 0u);
        }
        if (field->fieldId() == 0x801A) {
            EXPECT_EQ(field->type(), 8u);
        }
    }
    // The password role likewise: the old password field becomes hidden.
    card->fieldById(0x801B)->setType(9);
    // The two roles fall back differently: a former user name field gets type 0, a former password
    // field type 1.
    EXPECT_EQ(card->fieldById(0x8018)->type(), 1u);
}

TEST_F(CardChangesTest, DateFieldsStoreHighAndLowHalves)
{
    WalletError error(0);
    std::shared_ptr<CardObject> passport;
    ASSERT_TRUE(open.file.addNewCardWithName("Passport", kNewId, CardTemplate(5u), category.get(), &passport, &error));
    const auto birth = passport->fieldById(0x801C);
    ASSERT_EQ(birth->type(), CardField::kDateType);
    // A leap day with a fixed UTC time, so the result does not depend on the machine's time zone.
    const QDateTime date(QDate(1980, 2, 29), QTime(13, 0), Qt::UTC);
    birth->setObjectValue(date);
    EXPECT_EQ(birth->rawDBValue(), FieldDate::format(FieldDate::fromDateTime(date)));
    const auto reread = open.file.getCompleteFieldListForCard(passport->objectid());
    const auto storedBirth =
        std::find_if(reread->begin(), reread->end(), [](const auto& field) { return field->fieldId() == 0x801C; });
    // The value survives the trip through the file with its time of 13:00, while the text below
    // shows just the date in the user's locale.
    EXPECT_EQ((*storedBirth)->objectValue().toDateTime(), date);
    EXPECT_EQ((*storedBirth)->stringValue(), QLocale().toString(QDate(1980, 2, 29), QLocale::ShortFormat));
}

TEST(CardFieldTest, DateValuesAndTheirRepair)
{
    // The value is a high and a low half: 27111902 * 4294967296 + 3577643008 = 116444736000000000
    // steps of 100 nanoseconds, which is the start of 1970, hence the 0 seconds expected below.
    CardField date("27111902:3577643008", "Born", "Born", 0x8020, CardField::kDateType);
    EXPECT_EQ(date.objectValue().toDateTime(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));

    // A value of one part is no date, and the repair leaves it alone.
    CardField broken("0", "Born", "Born", 0x8020, CardField::kDateType);
    EXPECT_FALSE(broken.objectValue().isValid());
    EXPECT_TRUE(broken.stringValue().isNull());
    broken.fixDateValue();
    EXPECT_EQ(broken.rawDBValue(), "0");

    // The repair adds 1904-to-1970 and the local offset, to the cached value only.
    const int64_t offset = QDateTime::currentDateTime().offsetFromUtc();
    date.fixDateValue();
    // The sum is in seconds and the stored unit is a ten-millionth of one. With a local offset of
    // 3600, 2082848400 seconds become 20828484000000000 units added to the epoch.
    EXPECT_EQ(date.rawDBValue(), FieldDate::format(FieldDate::kUnixEpoch + uint64_t(2082844800 + offset) * 10000000));
    EXPECT_EQ(date.changeMask(), 0u);

    // Text fields answer their string; without an owner nothing is written, the value is kept.
    CardField text("a\r\nb", "Note", "Note", 0x8016, 0);
    EXPECT_EQ(text.objectValue().toString(), "a\r\nb");
    text.setObjectValue(QString("c"));
    EXPECT_EQ(text.rawDBValue(), "c");
    EXPECT_EQ(text.changeMask(), CardField::kValueChanged);
    EXPECT_FALSE(text.saveChanges());
}

TEST_F(CardChangesTest, CardFaceAndDetailListsAndTitles)
{
    EXPECT_EQ(card->cardFaceFieldList().size(), 6);
    EXPECT_EQ(card->detailFieldList().size(), 10);
    // A new card has no values yet, so leaving out the empty fields leaves nothing of the six.
    EXPECT_TRUE(card->cardFaceFieldListIncludingEmptyFields(false).isEmpty());
    card->fieldById(0x8019)->setObjectValue(QString("https://shop.example"));
    // Filling 0x8019 brings back exactly one field, which also shows that it belongs to the card
    // face.
    EXPECT_EQ(card->cardFaceFieldListIncludingEmptyFields(false).size(), 1);
    // With true the search passes over fields without a value; with false, as below, it finds the
    // same field although it is empty.
    EXPECT_EQ(card->findFirstFieldWithType(8, true), nullptr) << "the user name field is empty";
    EXPECT_EQ(card->findFirstFieldWithType(8, false)->fieldId(), 0x8017u);
    EXPECT_EQ(card->findFieldsWithType(0).size(), 12);

    // A web site card names no title field; a general-purpose card its first.
    CardObject::setTitle("Ignored", *card);
    EXPECT_TRUE(card->fieldById(0x8016)->rawDBValue().isNull());
    std::shared_ptr<CardObject> general;
    ASSERT_TRUE(open.file.addNewCardWithName("General", kNewId, CardTemplate(), category.get(), &general));
    CardObject::setTitle("Heading", *general);
    EXPECT_EQ(open.file.getCompleteFieldListForCard(general->objectid())->first()->rawDBValue(), "Heading");

    QList<uint32_t> offered;
    for (const auto& type : CardObject::allowableFieldTypes())
        offered.append(type.type());
    // Comparing lists checks the order as well as the set of types, so reordering the offered
    // types fails here.
    EXPECT_EQ(offered, (QList<uint32_t>{9, 8, 7, 11, 3, 1, 10, 4, 0, 2}));
}

} // namespace
