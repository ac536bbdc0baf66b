// The real Fillgate server, driven through standard input: the browser extension's tests run it,
// and it serves for trying the server by hand. Prints "port N" once listening, then answers
// each tab-separated command with one line. Standard input closing ends it.
#include "fillgate/Fillgate.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Added to by the main thread on "advance" and read through harnessNow by whichever thread asks
// the server's clock, hence atomic.
std::atomic<long long> clockOffsetSeconds{0};

// Real time plus the offset: after "advance 46" a record just added counts as 46 seconds old, so
// expiry can be tested without waiting.
std::chrono::steady_clock::time_point harnessNow()
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(clockOffsetSeconds.load());
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    // getline yields no field after a final tab. "add", URL, user name and an empty password would
    // give three fields; the one added here makes the four that the command check requires.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: fillgate_harness [--ports 8076,30321,0] [--resources DIR] [--request-timeout SECONDS]\n");
    return 2;
}

// Accepts decimal ports parted by commas: "8076,30321,0" gives three entries, while "8076,,0",
// "80x" and "70000" are refused. The list is cleared first, so the option replaces the default
// ports. After a refusal it may hold the items read so far.
bool parsePorts(const std::string& list, std::vector<uint16_t>& ports)
{
    ports.clear();
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const unsigned long port = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end || port > 65535)
            return false;
        ports.push_back(static_cast<uint16_t>(port));
    }
    return !ports.empty();
}

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv); // the server's thread needs it; never run here
    FillgateServer::Options options;
    for (int i = 1; i < argc; ++i) {
        // Each option takes a value, so a last argument standing alone is refused, whatever it is.
        if (i + 1 >= argc)
            return usage();
        // Steps i on to the value; the option's name is then at i - 1.
        const std::string value = argv[++i];
        if (!std::strcmp(argv[i - 1], "--ports")) {
            if (!parsePorts(value, options.ports))
                return usage();
        } else if (!std::strcmp(argv[i - 1], "--resources")) {
            options.resourceRoot = QString::fromLocal8Bit(value);
        } else if (!std::strcmp(argv[i - 1], "--request-timeout")) {
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || seconds <= 0)
                return usage();
            options.requestTimeout = std::chrono::seconds(seconds);
        } else {
            return usage();
        }
    }
    // Set before configure, which takes the options the server is started with.
    options.clock = harnessNow;

    QString opened;
    // Stands in for the browser: keeps the address for the "open" command to print and reports
    // success.
    Fillgate::configure(options, [&opened](const QString& address) {
        opened = address;
        return true;
    });
    FillgateServer* server = Fillgate::server();
    if (!server) {
        std::fprintf(stderr, "fillgate_harness: the server could not start\n");
        return 1;
    }
    // The port actually bound, which the caller needs when it asked for port 0. endl flushes, so a
    // reader on a pipe gets each answer at once.
    std::cout << "port " << server->port() << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> fields = splitTabs(line);
        // An empty line has no fields; it becomes an empty command and is answered with the error
        // line.
        const std::string command = fields.empty() ? std::string() : fields[0];
        if (command == "quit" && fields.size() == 1)
            return 0;
        if ((command == "add" || command == "open") && fields.size() == 4) {
            if (command == "add") {
                // "add" stores a record without opening a page. The identifier is printed in
                // hexadecimal, the form the request path uses.
                const uint64_t id = server->fillgateLoginInfos().addUrl(fields[1], fields[2], fields[3]);
                std::cout << QString::number(id, 16).toStdString() << std::endl;
            } else {
                // "open" takes the whole path through openUrl, which calls the opener above before
                // it returns.
                Fillgate::openUrl(fromUtf8(fields[1]), fromUtf8(fields[2]), fromUtf8(fields[3]));
                std::cout << opened.toStdString() << std::endl;
            }
        } else if (command == "advance" && fields.size() == 2) {
            // Offsets add up over several commands, and a negative number moves the clock back.
            // Text that is no number adds 0 and still gets "ok".
            clockOffsetSeconds += std::strtoll(fields[1].c_str(), nullptr, 10);
            std::cout << "ok" << std::endl;
        } else if (command == "count" && fields.size() == 1) {
            std::cout << server->fillgateLoginInfos().count() << std::endl;
        } else {
            std::cout << "error: unknown command" << std::endl;
        }
    }
    return 0;
}
