#pragma once
#include "base/testing/ScratchFolder.h"
#include "base/testing/WalletFileBuilder.h"

#include <string>

// The wallet files of one test, laid out byte by byte by the file builder in a scratch folder of
// the test's own, removed at the end.
//
//     WalletFixture wallets;
//     walletfixture::WalletDescription old(6);
//     const std::wstring path = wallets.write("W.lastsync", old);
class WalletFixture {
public:
    // Writes the wallet under that name (a relative path; missing folders are made) and answers
    // its path. Throws what the builder throws for a wallet the layout cannot hold.
    std::wstring write(const std::string& name, const walletfixture::WalletDescription& wallet) const;

    std::wstring file(const char* name) const { return m_folder.file(name); }
    const ScratchFolder& folder() const { return m_folder; }

private:
    ScratchFolder m_folder;
};
