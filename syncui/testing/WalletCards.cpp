#include "WalletCards.h"

#include "sync/testing/TestWallet.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <gtest/gtest.h>

#include <filesystem>

using DBWallet::DDCardRec;

std::set<std::wstring> cardNames(const QString& path, const wchar_t* password)
{
    std::set<std::wstring> names;
    DBWallet::Wallet wallet(0);
    bool created = false;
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
        std::set<std::wstring>* names = nullptr;
    } lister;
    lister.names = &names;
    wallet.forEachCard(lister, true);
    wallet.close();
    return names;
}

void makeWalletsThatDiffer(const QString& path, const QString& remotePath, const wchar_t* password)
{
    {
        synctesting::TestWallet wallet(path.toStdWString(), 13, password);
        wallet.addCard(L"Shared", 0, L"s");
    }
    std::filesystem::copy_file(path.toStdString(), remotePath.toStdString());
    {
        synctesting::TestWallet wallet(path.toStdWString(), 13, password);
        ASSERT_EQ(wallet.wallet.providePassword(password), 0u);
        wallet.addCard(L"Here", 0, L"h");
    }
}
