// Apart from the other support: the application test support's header brings the shell's own sync
// interfaces, whose names the sync engine's classes share.
#include "AppTestSupport.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QString>

namespace cloudwizardtesting {

bool makeWalletWithCard(const QString& path, const QString& password, const QString& hint, const QString& card)
{
    return makeWallet(path, password, hint, [card](WalletDatabaseFile& file) {
        if (!card.isEmpty())
            addCard(file, card, addCategory(file, "Bank"));
    });
}

} // namespace cloudwizardtesting
