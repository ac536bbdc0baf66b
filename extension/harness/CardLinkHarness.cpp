// The program's side of a browser log-in for the extension's end-to-end test: a password card in
// a new wallet whose log-in link is opened as a click on the card does, through the program's
// Fillgate server and its URL opener (the desktop's default browser, by xdg-open). Driven through
// standard input, one tab-separated command a line, one line of answer each:
//   open <link> <user name> <password>   sets the card's fields and opens its log-in link: "opened"
//   record <link> <user name> <password> stores a log-in record without opening it: its page address
//   advance <seconds>                    moves the log-in records' clock on (it stands still else): "ok"
//   count                                the records the server holds
// It prints "port N" once the server listens; standard input closing ends it.
#include "app/WalletApplication.h"
#include "cardui/CardFieldLinks.h"
#include "fillgate/Fillgate.h"
#include "program/FillgateLogin.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletError.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The password card type and its user name (type 8), password (type 9) and log-in link (type 7).
constexpr uint32_t kPasswordCard = 4;
constexpr uint32_t kUserName = 0x8017, kPassword = 0x8018, kLink = 0x8019;

std::atomic<long long> clockOffsetSeconds{0};

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

[[noreturn]] void fail(const char* what, const WalletError& error)
{
    std::fprintf(stderr, "card_link_harness: %s: %s\n", what, error.localizedDescription().toUtf8().constData());
    std::exit(1);
}

std::shared_ptr<CardObject> newPasswordCard(WalletDatabaseFile& wallet, const QString& path)
{
    WalletError error(0);
    std::shared_ptr<CategoryObject> category;
    std::shared_ptr<CardObject> card;
    if (!wallet.open(path, QString(), &error) || !wallet.loadCategories(&error))
        fail("cannot make the wallet", error);
    if (!wallet.addNewCategoryWithName(QStringLiteral("Web"), ~uint64_t(0), nullptr, &category, &error) ||
        !wallet.addNewCardWithName(QStringLiteral("Bank"), ~uint64_t(0), CardTemplate(kPasswordCard), category.get(),
                                   &card, &error))
        fail("cannot make the card", error);
    return card;
}

} // namespace

int main(int argc, char** argv)
{
    WalletApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "card_link_harness: no temporary folder\n");
        return 1;
    }
    WalletDatabaseFile wallet;
    const std::shared_ptr<CardObject> card = newPasswordCard(wallet, folder.filePath(QStringLiteral("Test.wlt")));

    // The program's own server options, with a clock that only the test moves on: a record lives
    // until the test ages it, however slowly a loaded machine runs the steps that need it.
    FillgateServer::Options options;
    const auto started = std::chrono::steady_clock::now();
    options.clock = [started] { return started + std::chrono::seconds(clockOffsetSeconds.load()); };
    FillgateLogin login(options);
    FillgateServer* server = Fillgate::server();
    if (!server) {
        std::fprintf(stderr, "card_link_harness: the Fillgate server could not start\n");
        return 1;
    }
    std::cout << "port " << server->port() << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> fields = splitTabs(line);
        const std::string command = fields.empty() ? std::string() : fields[0];
        if (command == "open" && fields.size() == 4) {
            card->fieldById(kUserName)->setObjectValue(QString::fromStdString(fields[2]));
            card->fieldById(kPassword)->setObjectValue(QString::fromStdString(fields[3]));
            card->fieldById(kLink)->setObjectValue(QString::fromStdString(fields[1]));
            const bool opened = CardFieldLinks::launchFieldLink(*card->fieldById(kLink), login);
            std::cout << (opened ? "opened" : "error: not opened") << std::endl;
        } else if (command == "record" && fields.size() == 4) {
            const uint64_t id = server->fillgateLoginInfos().addUrl(fields[1], fields[2], fields[3]);
            std::cout << Fillgate::pageAddress(server->port(), id).toStdString() << std::endl;
        } else if (command == "advance" && fields.size() == 2) {
            clockOffsetSeconds += std::strtoll(fields[1].c_str(), nullptr, 10);
            std::cout << "ok" << std::endl;
        } else if (command == "count" && fields.size() == 1) {
            std::cout << server->fillgateLoginInfos().count() << std::endl;
        } else {
            std::cout << "error: unknown command" << std::endl;
        }
    }
    wallet.close();
    return 0;
}
