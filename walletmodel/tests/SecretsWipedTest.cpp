// Once a wallet is closed, nothing it decrypted is left in the process's memory: not a field's
// value, not the notes, not the password. The test keeps its secrets scrambled and searches the
// process's writable memory through /proc/self/mem, so that the only copies it can find are those
// the code made.
#include "ModelTestSupport.h"

#include "SecretWallet.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardSearch.h"
#include "walletmodel/CategoryObject.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

// What a function that kept the notes in a local buffer leaves once it has returned: their
// characters in a dead frame, a few frames below its caller's.
__attribute__((noinline)) void keepNotesInALocalBuffer(const QString& notes)
{
    // At most 63 characters are copied, so the last element stays zero. The 26 characters of the
    // secret used with it fit whole.
    char16_t kept[64] = {};
    std::copy_n(notes.utf16(), std::min<qsizetype>(notes.size(), 63), kept);
    // Makes the compiler treat the buffer as read. Without it, the copy could be dropped as a
    // store nobody uses.
    asm volatile("" : : "r"(kept) : "memory");
}

// Puts the copy far down the stack, where the shallower calls that follow are unlikely to
// overwrite it. A depth of 8 gives nine frames of at least 2048 bytes, some 18 KB. Inlining would
// merge these frames, hence the attribute.
__attribute__((noinline)) void callFromDeeper(const QString& notes, int depth)
{
    volatile char frame[2048];
    frame[0] = 0;
    if (depth > 0)
        callFromDeeper(notes, depth - 1);
    else
        keepNotesInALocalBuffer(notes);
    // Work left to do after the call keeps it from becoming a tail call, which would reuse one
    // frame for all levels.
    frame[1] = frame[0];
}

} // namespace

TEST(SecretsWiped, ASearchLeavesNoCardDecryptedWhileTheWalletStaysOpen)
{
    const ScrambledSecret password = ScrambledSecret::of("Pw-8Kd3-Walrus-Ember");
    const ScrambledSecret field = ScrambledSecret::of("Fv-9023-Basalt-Compass");
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-only-line-Parallax");
    WalletFolder folder;
    const QString path = folder.file("searched.wlt");
    ASSERT_TRUE(writeSecretWalletInChild(path, password, field, notesLine));
    // Shows that the process starts without the value, so a copy found later must come from the
    // searches.
    ASSERT_FALSE(inMemory(field));

    WalletDatabaseFile wallet;
    ASSERT_TRUE(openAndUnlockSecretWallet(wallet, path, password));
    ASSERT_TRUE(wallet.loadCategories());
    ASSERT_TRUE(wallet.loadChildrenOfCategory(wallet.categories().front()->objectid()));
    // Found in the field, in the notes, and nowhere: each search reads the card through.
    EXPECT_EQ(CardSearch::findCardsInWallet(wallet, "Basalt", true).size(), 1);
    EXPECT_EQ(CardSearch::findCardsInWallet(wallet, "Parallax", true).size(), 1);
    EXPECT_TRUE(CardSearch::findCardsInWallet(wallet, "no such text", true).isEmpty());
    // Checked before close, so that wiping done by the close cannot hide what a search left
    // behind.
    EXPECT_FALSE(inMemory(field)) << "a field's value";
    EXPECT_FALSE(inMemory(notesLine)) << "the notes";
    wallet.close();
}

TEST(SecretsWiped, NothingDecryptedIsLeftInMemoryOnceTheWalletIsClosed)
{
    // In a process of its own (its first calls bound lazily, while the close runs), which lists
    // each copy it finds.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the loader would resolve all symbols at start and no call would be
    // bound lazily during the close.
    environment.remove(QStringLiteral("LD_BIND_NOW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRIN_SECRETS_AFTER_CLOSE), {});
    // -1 means no time limit. The call also returns false if the program could not be started.
    ASSERT_TRUE(process.waitForFinished(-1)) << process.errorString().toStdString();
    const std::string found = process.readAllStandardOutput().toStdString();
    // A program that crashed might print nothing as well, so empty output counts only after a
    // normal exit with code 0. The exit code itself has meaning only after a normal exit.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(found, "") << "copies left after the close";
}

TEST(SecretsWiped, NotesReadWithTheCompleteFieldListLeaveNoCopyOnceTheWalletIsClosed)
{
    // Within the notes, past the start that a freed block's own records may overwrite.
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-middle-line-Obsidian-Quay");
    WalletFolder folder;
    const QString path = folder.file("notes.wlt");
    uint64_t cardId = 0;
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child builds the secret's plain text in its own memory, so the searches at the end
        // of the test cannot find copies left by the writing.
        if (child == 0) {
            WalletDatabaseFile wallet;
            WalletError error(0);
            std::shared_ptr<CategoryObject> category;
            std::shared_ptr<CardObject> card;
            const bool made =
                wallet.open(path, QString(), &error) && wallet.setPassword(QStringLiteral("pw"), &error) &&
                wallet.loadCategories() && wallet.addNewCategoryWithName("Cards", kNewId, nullptr, &category, &error) &&
                wallet.addNewCardWithName("Note", kNewId, CardTemplate(18u), category.get(), &card, &error) &&
                wallet.updateCardFieldValue(card->objectid(), 0x8016,
                                            "The opening words of a long note\n" + notesLine.plain() + "\nthe end") &&
                wallet.updateCardNotes(card->objectid(),
                                       "The opening words of a long note\n" + notesLine.plain() + "\nthe end");
            wallet.close();
            _exit(made ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword(QStringLiteral("pw")));
        ASSERT_TRUE(wallet.loadCategories());
        const std::optional<WalletObjectList> cards =
            wallet.loadChildrenOfCategory(wallet.categories().front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        cardId = cards->front()->objectid();
        {
            // The inner block destroys the field list before the notes are read and the wallet is
            // closed.
            std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(cardId);
            ASSERT_TRUE(fields && !fields->isEmpty());
            // Sections count from 0: the opening words are 0, the secret is 1 and "the end" is 2.
            // The section is a string of its own, which has to be wiped separately from the text
            // it was cut from.
            QString line = fields->front()->stringValue().section(QLatin1Char('\n'), 1, 1);
            EXPECT_TRUE(sameAsSecret(line, notesLine));
            wipeTestCopy(line);
        }
        QString notes = wallet.getNotesForCard(cardId);
        QString line = notes.section(QLatin1Char('\n'), 1, 1);
        EXPECT_TRUE(sameAsSecret(line, notesLine));
        wipeTestCopy(line);
        // The test's own copies must be gone before the search, or it would find them and blame
        // the wallet.
        wipeTestCopy(notes);
        wallet.close();
    }
    EXPECT_FALSE(inMemory(notesLine)) << "the notes as text";
    // wchar_t takes four bytes on Linux, so a wide copy has other bytes than a QString's two-byte
    // characters and needs a search of its own.
    EXPECT_FALSE(inMemory(notesLine, sizeof(wchar_t))) << "the notes as wide text";
}

TEST(SecretsWiped, NotesACardShowedAreWipedOnceTheWalletIsClosed)
{
    const ScrambledSecret password = ScrambledSecret::of("Pw-3Rt6-Juniper-Slate");
    const ScrambledSecret field = ScrambledSecret::of("Fv-5120-Heron-Anvil");
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-shown-line-Cobalt-Fjord");
    WalletFolder folder;
    const QString path = folder.file("shown.wlt");
    ASSERT_TRUE(writeSecretWalletInChild(path, password, field, notesLine));
    {
        // The block's end takes down the wallet and its host; the search follows after it.
        OpenWallet open(path);
        QString typed = password.plain();
        ASSERT_TRUE(open.file.providePassword(typed));
        wipeTestCopy(typed);
        ASSERT_TRUE(open.file.loadCategories());
        std::optional<WalletObjectList> cards =
            open.file.loadChildrenOfCategory(open.file.categories().front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        auto card = std::static_pointer_cast<CardObject>(cards->front());
        // What a window shows of the card; its copy shares the card's and is only let go.
        QString shown = card->notes();
        // The wallet was written without further notes, so the whole text equals the secret and no
        // line has to be cut out.
        EXPECT_TRUE(sameAsSecret(shown, notesLine));
        wipeTestCopy(shown);
        // A view refreshed: the card reads its notes again.
        card->purgeNotes();
        shown = card->notes();
        wipeTestCopy(shown);
        // Both the pointer and the list own the card. It is destroyed, with the notes it keeps,
        // only when both have let go, and that must happen while the wallet is still there.
        card.reset();
        cards.reset();
    }
    EXPECT_FALSE(inMemory(notesLine)) << "the notes the card kept";
}

TEST(SecretsWiped, NotesLeftInADeadFrameOfTheStackAreWipedWhenTheWalletCloses)
{
    const ScrambledSecret password = ScrambledSecret::of("Pw-9Lm4-Osprey-Tundra");
    const ScrambledSecret field = ScrambledSecret::of("Fv-7781-Kestrel-Dune");
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-stacked-line-Ochre-Reef");
    WalletFolder folder;
    const QString path = folder.file("stacked.wlt");
    ASSERT_TRUE(writeSecretWalletInChild(path, password, field, notesLine));
    WalletDatabaseFile wallet;
    ASSERT_TRUE(openAndUnlockSecretWallet(wallet, path, password));
    ASSERT_TRUE(wallet.loadCategories());
    const std::optional<WalletObjectList> cards =
        wallet.loadChildrenOfCategory(wallet.categories().front()->objectid());
    ASSERT_TRUE(cards && cards->size() == 1u);
    // Fetched as a string the test holds, so that the copy on the stack can be made from it and
    // the string then let go.
    QString notes = wallet.getNotesForCard(cards->front()->objectid());
    callFromDeeper(notes, 8);
    wipeTestCopy(notes);
    // Guards the check after the close: if the stack copy had already been overwritten or never
    // made, finding nothing there would prove nothing. Here the secret must still be found.
    ASSERT_TRUE(inMemory(notesLine)) << "the copy the returned function left";
    wallet.close();
    EXPECT_FALSE(inMemory(notesLine)) << "the notes in a dead frame";
}

TEST(SecretsWiped, OldValuesTheUndoStepsKeptAreWipedWithTheSteps)
{
    // These are the values the wallet starts with. Each is stored behind a few plain words, which
    // keeps the secret away from the start of its memory block.
    const ScrambledSecret oldField = ScrambledSecret::of("Undo-field-Sorrel-Pike");
    const ScrambledSecret oldNotes = ScrambledSecret::of("Undo-notes-Amber-Knot");
    WalletFolder folder;
    const QString path = folder.file("undo.wlt");
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WalletDatabaseFile wallet;
            WalletError error(0);
            std::shared_ptr<CategoryObject> category;
            std::shared_ptr<CardObject> card;
            const bool made =
                wallet.open(path, QString(), &error) && wallet.setPassword(QStringLiteral("pw"), &error) &&
                wallet.loadCategories() && wallet.addNewCategoryWithName("Cards", kNewId, nullptr, &category, &error) &&
                wallet.addNewCardWithName("Note", kNewId, CardTemplate(18u), category.get(), &card, &error) &&
                wallet.updateCardFieldValue(card->objectid(), 0x8016, "Old text: " + oldField.plain()) &&
                wallet.updateCardNotes(card->objectid(), "Old notes: " + oldNotes.plain());
            wallet.close();
            _exit(made ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    {
        OpenWallet open(path);
        ASSERT_TRUE(open.file.providePassword(QStringLiteral("pw")));
        ASSERT_TRUE(open.file.loadCategories());
        std::optional<WalletObjectList> cards =
            open.file.loadChildrenOfCategory(open.file.categories().front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        auto card = std::static_pointer_cast<CardObject>(cards->front());
        // Replacing the field's value and the notes leaves the old texts to the undo steps. The
        // field id is the one the child wrote to.
        card->fieldById(0x8016)->setObjectValue(QStringLiteral("new text"));
        card->setNotes(QStringLiteral("new notes"));
        // Without a recorded step there would be no old value to wipe, and the searches below
        // would pass for nothing.
        EXPECT_TRUE(open.host.undo.canUndo());
        // The card and the list are released first; the end of the block then takes down the
        // wallet and the host that owns the undo manager.
        card.reset();
        cards.reset();
    }
    // Searched after the block, when the undo steps are gone together with their manager.
    EXPECT_FALSE(inMemory(oldField)) << "a field's old value";
    EXPECT_FALSE(inMemory(oldNotes)) << "the old notes";
}
