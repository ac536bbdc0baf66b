// kestrin_wallet_list WALLET: reads the password from the first line of the standard input,
// opens and unlocks the wallet, loads the category tree and prints every card as
// "Category/Sub-category/Card", one a line; then closes. The benchmarks start it as a whole
// process beside `keepassxc-cli ls -R -f`. Exit 0 when every step worked, 1 when the wallet
// cannot be opened or unlocked, 2 on a wrong call (the file missing: nothing is created).
#include "base/QtStrings.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

void printCards(CategoryObject& category, const QString& prefix, std::string& out)
{
    for (const auto& child : *category.children()) {
        if (const auto sub = std::dynamic_pointer_cast<CategoryObject>(child)) {
            printCards(*sub, prefix + sub->name() + '/', out);
            continue;
        }
        out += (prefix + child->name()).toStdString();
        out += '\n';
        if (out.size() > 60000) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "usage: kestrin_wallet_list WALLET (an existing file), password on standard input\n");
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    QString password = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');

    WalletDatabaseFile file;
    const bool unlocked = file.open(QString::fromLocal8Bit(argv[1]), QString()) && file.providePassword(password);
    wipeString(password);
    if (!unlocked || !file.loadCategories()) {
        std::fprintf(stderr, "kestrin_wallet_list: cannot open or unlock %s\n", argv[1]);
        return 1;
    }
    std::string out;
    for (const auto& top : file.categories())
        if (const auto category = std::dynamic_pointer_cast<CategoryObject>(top))
            printCards(*category, category->name() + '/', out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    file.close();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
