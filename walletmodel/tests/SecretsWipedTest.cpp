// Once a wallet is closed, nothing it decrypted is left in the process's memory: not a field's
// value, not the notes, not the password. The test keeps its secrets scrambled and searches the
// heap through /proc/self/mem, so that the only copies it can find are those the code made.
#include "ModelTestSupport.h"

#include "base/testing/SecretInMemory.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardSearch.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Overwrites the characters of a string this code alone holds.
void wipe(QString& text)
{
    if (text.isDetached() && !text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * 2);
    text.clear();
}

// Writes, in another process (so that writing leaves nothing here), a wallet with one card whose
// first field and notes hold the secrets; the notes go on with the given lines.
bool writeWalletInChild(const QString& path, const ScrambledSecret& password, const ScrambledSecret& field,
                        const ScrambledSecret& notes, const char* furtherNotes = "")
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // (This process ends at once: its copies need no wiping.)
        WalletDatabaseFile wallet;
        WalletError error(0);
        std::shared_ptr<CategoryObject> category;
        std::shared_ptr<CardObject> card;
        const bool made = wallet.open(path, QString(), &error) && wallet.setPassword(password.plain(), &error) &&
                          wallet.loadCategories() &&
                          wallet.addNewCategoryWithName("Cards", kNewId, nullptr, &category, &error) &&
                          wallet.addNewCardWithName("Bank", kNewId, CardTemplate(17u), category.get(), &card, &error) &&
                          wallet.updateCardFieldValue(card->objectid(), 0x8016, field.plain()) &&
                          wallet.updateCardNotes(card->objectid(), notes.plain() + furtherNotes);
        wallet.close();
        _exit(made ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opens the wallet and unlocks it with a copy of the password, wiped at once whatever the outcome.
bool openAndUnlock(WalletDatabaseFile& wallet, const QString& path, const ScrambledSecret& password)
{
    if (!wallet.open(path, QString()))
        return false;
    QString typed = password.plain();
    const bool unlocked = wallet.providePassword(typed);
    wipe(typed);
    return unlocked;
}

// What a function that kept the notes in a local buffer leaves once it has returned: their
// characters in a dead frame, a few frames below its caller's.
__attribute__((noinline)) void keepNotesInALocalBuffer(const QString& notes)
{
    char16_t kept[64] = {};
    std::copy_n(notes.utf16(), std::min<qsizetype>(notes.size(), 63), kept);
    asm volatile("" : : "r"(kept) : "memory");
}

__attribute__((noinline)) void callFromDeeper(const QString& notes, int depth)
{
    volatile char frame[2048];
    frame[0] = 0;
    if (depth > 0)
        callFromDeeper(notes, depth - 1);
    else
        keepNotesInALocalBuffer(notes);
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
    ASSERT_TRUE(writeWalletInChild(path, password, field, notesLine));
    ASSERT_FALSE(inMemory(field));

    WalletDatabaseFile wallet;
    ASSERT_TRUE(openAndUnlock(wallet, path, password));
    ASSERT_TRUE(wallet.loadCategories());
    ASSERT_TRUE(wallet.loadChildrenOfCategory(wallet.categories().front()->objectid()));
    // Found in the field, in the notes, and nowhere: each search reads the card through.
    EXPECT_EQ(CardSearch::findCardsInWallet(wallet, "Basalt", true).size(), 1);
    EXPECT_EQ(CardSearch::findCardsInWallet(wallet, "Parallax", true).size(), 1);
    EXPECT_TRUE(CardSearch::findCardsInWallet(wallet, "no such text", true).isEmpty());
    EXPECT_FALSE(inMemory(field)) << "a field's value";
    EXPECT_FALSE(inMemory(notesLine)) << "the notes";
    wallet.close();
}

TEST(SecretsWiped, NothingDecryptedIsLeftInMemoryOnceTheWalletIsClosed)
{
    const ScrambledSecret password = ScrambledSecret::of("Pw-7Hq2-Zanzibar-Fog");
    const ScrambledSecret field = ScrambledSecret::of("Fv-4411-Quartz-Lantern");
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-first-line-Meridian");
    WalletFolder folder;
    const QString path = folder.file("secrets.wlt");

    ASSERT_TRUE(writeWalletInChild(path, password, field, notesLine, "\nsecond line"));
    ASSERT_FALSE(inMemory(password));
    ASSERT_FALSE(inMemory(field));

    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(openAndUnlock(wallet, path, password));
        ASSERT_TRUE(wallet.loadCategories());
        const WalletObjectList categories = wallet.categories();
        ASSERT_EQ(categories.size(), 1u);
        const std::optional<WalletObjectList> cards = wallet.loadChildrenOfCategory(categories.front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        const uint64_t cardId = cards->front()->objectid();

        // What a window reads of a card, each copy wiped by its reader once used.
        {
            std::optional<CardFieldList> fields = wallet.getFieldListForCard(cardId);
            ASSERT_TRUE(fields);
            bool seen = false;
            for (const auto& cardField : *fields) {
                QString value = cardField->stringValue();
                seen = seen || sameAsSecret(value, field);
                wipe(value);
            }
            EXPECT_TRUE(seen);
        }
        QString notes = wallet.getNotesForCard(cardId);
        EXPECT_TRUE(sameAsSecret(notes, notesLine, true));
        wipe(notes);
        QString all = wallet.getTextFromAllFields(cardId);
        EXPECT_FALSE(all.isEmpty());
        wipe(all);
        wallet.close();
    }
    EXPECT_FALSE(inMemory(field)) << "a field's value";
    EXPECT_FALSE(inMemory(notesLine)) << "the notes";
    EXPECT_FALSE(inMemory(password)) << "the password";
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
            std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(cardId);
            ASSERT_TRUE(fields && !fields->isEmpty());
            QString line = fields->front()->stringValue().section(QLatin1Char('\n'), 1, 1);
            EXPECT_TRUE(sameAsSecret(line, notesLine));
            wipe(line);
        }
        QString notes = wallet.getNotesForCard(cardId);
        QString line = notes.section(QLatin1Char('\n'), 1, 1);
        EXPECT_TRUE(sameAsSecret(line, notesLine));
        wipe(line);
        wipe(notes);
        wallet.close();
    }
    EXPECT_FALSE(inMemory(notesLine)) << "the notes as text";
    EXPECT_FALSE(inMemory(notesLine, sizeof(wchar_t))) << "the notes as wide text";
}

TEST(SecretsWiped, NotesACardShowedAreWipedOnceTheWalletIsClosed)
{
    const ScrambledSecret password = ScrambledSecret::of("Pw-3Rt6-Juniper-Slate");
    const ScrambledSecret field = ScrambledSecret::of("Fv-5120-Heron-Anvil");
    const ScrambledSecret notesLine = ScrambledSecret::of("Nt-shown-line-Cobalt-Fjord");
    WalletFolder folder;
    const QString path = folder.file("shown.wlt");
    ASSERT_TRUE(writeWalletInChild(path, password, field, notesLine));
    {
        OpenWallet open(path);
        QString typed = password.plain();
        ASSERT_TRUE(open.file.providePassword(typed));
        wipe(typed);
        ASSERT_TRUE(open.file.loadCategories());
        std::optional<WalletObjectList> cards =
            open.file.loadChildrenOfCategory(open.file.categories().front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        auto card = std::static_pointer_cast<CardObject>(cards->front());
        // What a window shows of the card; its copy shares the card's and is only let go.
        QString shown = card->notes();
        EXPECT_TRUE(sameAsSecret(shown, notesLine));
        wipe(shown);
        // A view refreshed: the card reads its notes again.
        card->purgeNotes();
        shown = card->notes();
        wipe(shown);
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
    ASSERT_TRUE(writeWalletInChild(path, password, field, notesLine));
    WalletDatabaseFile wallet;
    ASSERT_TRUE(openAndUnlock(wallet, path, password));
    ASSERT_TRUE(wallet.loadCategories());
    const std::optional<WalletObjectList> cards =
        wallet.loadChildrenOfCategory(wallet.categories().front()->objectid());
    ASSERT_TRUE(cards && cards->size() == 1u);
    QString notes = wallet.getNotesForCard(cards->front()->objectid());
    callFromDeeper(notes, 8);
    wipe(notes);
    ASSERT_TRUE(inMemory(notesLine)) << "the copy the returned function left";
    wallet.close();
    EXPECT_FALSE(inMemory(notesLine)) << "the notes in a dead frame";
}

TEST(SecretsWiped, OldValuesTheUndoStepsKeptAreWipedWithTheSteps)
{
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
        card->fieldById(0x8016)->setObjectValue(QStringLiteral("new text"));
        card->setNotes(QStringLiteral("new notes"));
        EXPECT_TRUE(open.host.undo.canUndo());
        card.reset();
        cards.reset();
    }
    EXPECT_FALSE(inMemory(oldField)) << "a field's old value";
    EXPECT_FALSE(inMemory(oldNotes)) << "the old notes";
}
