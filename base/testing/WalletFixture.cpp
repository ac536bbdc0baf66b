/*
 * Makes the folders that the wallet's relative name needs, then has the builder write the file
 * there.
 */
#include "base/testing/WalletFixture.h"

std::wstring WalletFixture::write(const std::string& name, const walletfixture::WalletDescription& wallet) const
{
    const std::filesystem::path path = m_folder.path() / name;
    std::filesystem::create_directories(path.parent_path());
    walletfixture::writeWalletFile(wallet, path.string());
    return m_folder.file(name.c_str());
}
