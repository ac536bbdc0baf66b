// The other process of the memory check after close: a fresh process, linked to bind library
// calls lazily as a program may be, so that the first calls the close makes are bound while it
// runs. It writes a wallet with a password, a field and notes, opens, reads and closes it, then
// searches its writable memory for each secret as UTF-8 and UTF-16 and prints a line for each copy
// it finds. Ends with 0 once it has searched, 2 when the wallet could not be made or read.
#include "../SecretWallet.h"

#include "base/testing/ScratchFolder.h"
#include "base/testing/VectorRegisters.h"
#include "walletmodel/CardField.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <cstdio>
#include <optional>

namespace {

struct Searched {
    const char* name;
    ScrambledSecret secret;
};

// Reads what a window reads of the wallet's one card, each copy wiped by its reader once used,
// and leaves the notes in the vector registers, as the last copy of them does; then closes.
bool readAndClose(WalletDatabaseFile& wallet, const Searched& field, const Searched& notesLine)
{
    if (!wallet.loadCategories() || wallet.categories().size() != 1u)
        return false;
    const std::optional<WalletObjectList> cards =
        wallet.loadChildrenOfCategory(wallet.categories().front()->objectid());
    if (!cards || cards->size() != 1u)
        return false;
    const uint64_t cardId = cards->front()->objectid();
    bool seen = false;
    if (std::optional<CardFieldList> fields = wallet.getFieldListForCard(cardId)) {
        for (const auto& cardField : *fields) {
            QString value = cardField->stringValue();
            seen = seen || sameAsSecret(value, field.secret);
            wipeTestCopy(value);
        }
    }
    QString all = wallet.getTextFromAllFields(cardId);
    wipeTestCopy(all);
    QString notes = wallet.getNotesForCard(cardId);
    seen = seen && sameAsSecret(notes, notesLine.secret, true);
    holdInVectorRegisters(notes);
    wipeTestCopy(notes);
    wallet.close();
    return seen;
}

} // namespace

int main()
{
    ScratchFolder folder;
    const QString path = folder.filePath("secrets.wlt");
    const Searched password{"the password", ScrambledSecret::of("Pw-7Hq2-Zanzibar-Fog")};
    const Searched field{"a field's value", ScrambledSecret::of("Fv-4411-Quartz-Lantern")};
    // Eight characters: a vector register holds them all.
    const Searched notesLine{"the notes", ScrambledSecret::of("Nt-Q7k2Z")};
    const Searched searched[] = {password, field, notesLine};
    const std::pair<size_t, const char*> encodings[] = {{1, "UTF-8"}, {2, "UTF-16"}};

    if (!writeSecretWalletInChild(path, password.secret, field.secret, notesLine.secret, "\nsecond line")) {
        std::fprintf(stderr, "the wallet could not be written\n");
        return 2;
    }
    // The search's own calls are bound here, before the wallet is read: binding them after the
    // close would save registers of its own.
    for (const Searched& each : searched) {
        for (const auto& [width, encoding] : encodings) {
            if (inMemory(each.secret, width)) {
                std::fprintf(stderr, "%s in %s before the wallet was read\n", each.name, encoding);
                return 2;
            }
        }
    }
    WalletDatabaseFile wallet;
    if (!openAndUnlockSecretWallet(wallet, path, password.secret) || !readAndClose(wallet, field, notesLine)) {
        std::fprintf(stderr, "the wallet could not be read\n");
        return 2;
    }
    for (const Searched& each : searched)
        for (const auto& [width, encoding] : encodings)
            if (inMemory(each.secret, width))
                std::printf("%s in %s\n", each.name, encoding);
    return 0;
}
