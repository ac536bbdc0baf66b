#pragma once
#include "fillgate/FillgateServer.h"

#include <QString>

#include <cstdint>
#include <functional>

// Opens a card's web link through the Fillgate server, so that the browser extension fills in
// its log-in. The one server of the process is created and started on first use.
class Fillgate {
public:
    // Opens an address in the browser; false when it could not be opened.
    using Opener = std::function<bool(const QString& address)>;

    // Stores a one-time record of the log-in and opens the Fillgate page of the server, whose
    // address carries the port and the record's identifier; the port is one this process
    // listens on when the browser is told. True when the log-in went through
    // Fillgate; false when the server could not be made ready (the site itself was then opened,
    // without filling, and the server is tried again on the next call) or when the page could
    // not be opened (the record is then dropped).
    static bool openUrl(const QString& url, const QString& userName, const QString& password);

    // The process-wide server, started (again, when it stopped serving); null when it could not
    // start.
    static FillgateServer* server();

    // What the server is made with, and how addresses are opened (the default is the user's
    // browser). The program sets these once as it starts (its log-in service opens addresses
    // through the application's URL opener); tests and the harness set their own. A running
    // server is stopped, and the next use makes a new one with these options.
    static void configure(FillgateServer::Options options, Opener opener);

    // "http://127.0.0.1:PORT/fillgate.html?a=PORT&b=ID", the identifier in lowercase hexadecimal.
    static QString pageAddress(int port, uint64_t id);
};
