/*
 * Collects a wallet's card names by walking the opened file with a lister callback; cards that
 * share a name count once.
 */
#include "WalletCards.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

using DBWallet::DDCardRec;

std::set<std::wstring> cardNames(const QString& path, const wchar_t* password)
{
    std::set<std::wstring> names;
    DBWallet::Wallet wallet(0);
    bool created = false;
    // Nonzero means failure, and the password is tried only once the file has opened.
    if (wallet.openFile(path.toStdWString().c_str(), created, 4, 0) || wallet.providePassword(password))
        return names;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            wchar_t name[128] = {};
            card.GetCharField(DDCardRec::NAME, name, 128);
            names->insert(name);
            return 0;
        }
        bool wantsDecryptedCards() const override { return true; }
        // A local struct cannot use the function's own variables, so this must point at the set
        // before the walk.
        std::set<std::wstring>* names = nullptr;
    } lister;
    lister.names = &names;
    wallet.forEachCard(lister, true);
    wallet.close();
    return names;
}
