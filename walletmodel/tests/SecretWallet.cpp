/*
 * Prepares password-protected wallets for the memory checks and unlocks them. Writing takes place
 * in a forked child that reports success through its exit code, so the unscrambled texts exist in
 * the child's memory alone. The parent waits for it and can then open the finished file.
 */
#include "SecretWallet.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// The id that asks the facade to give a new object one of its own.
constexpr uint64_t kNewObjectId = ~uint64_t(0);

} // namespace

// Overwrites only an unshared buffer: on a shared one, data() would first make a new copy and the
// zeros would go there. A character takes two bytes, so five characters clear ten.
void wipeTestCopy(QString& text)
{
    if (text.isDetached() && !text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * 2);
    text.clear();
}

bool writeSecretWalletInChild(const QString& path, const ScrambledSecret& password, const ScrambledSecret& field,
                              const ScrambledSecret& notes, const char* furtherNotes)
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
        // The chain stops at the first step that fails; the wallet is closed either way.
        const bool made =
            wallet.open(path, QString(), &error) && wallet.setPassword(password.plain(), &error) &&
            wallet.loadCategories() &&
            wallet.addNewCategoryWithName("Cards", kNewObjectId, nullptr, &category, &error) &&
            wallet.addNewCardWithName("Bank", kNewObjectId, CardTemplate(17u), category.get(), &card, &error) &&
            wallet.updateCardFieldValue(card->objectid(), 0x8016, field.plain()) &&
            wallet.updateCardNotes(card->objectid(), notes.plain() + furtherNotes);
        wallet.close();
        // _exit skips the exit handlers and static destructors inherited from the test program,
        // which are the parent's to run.
        _exit(made ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openAndUnlockSecretWallet(WalletDatabaseFile& wallet, const QString& path, const ScrambledSecret& password)
{
    if (!wallet.open(path, QString()))
        return false;
    QString typed = password.plain();
    const bool unlocked = wallet.providePassword(typed);
    wipeTestCopy(typed);
    return unlocked;
}
