#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "rest/CloudExchange.h"
#include "synclocations/dropbox/DropboxResultMapping.h"

#include <QByteArray>

#include <functional>
#include <optional>

// What came back of one Dropbox exchange: the body (and, of a download, the "Dropbox-API-Result"
// header) of a 200 answer, or how it failed.
struct DropboxReply {
    std::optional<DropboxRequestFailure> failure;
    QByteArray body;
    QByteArray apiResult;
    bool ok() const { return !failure; }
};

// Status 200 is success; no answer is a transport failure whose error object carries the client's
// reason; any other status keeps its error body.
DropboxReply readDropboxReply(const cpprestlib::HTTPClient::Args& args);
// A failure of the transport, such as an exchange that could not start.
DropboxReply transportFailure(const QString& reason);

using DropboxExchangeDone = std::function<void(cpprestlib::HTTPClient::Args)>;

// Starts the exchange, keeping its transaction; `done` is called once, on this thread's event
// loop. False when it did not start (`done` is then never called).
bool startDropboxExchange(cpprestlib::HTTPClient& client, cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                          cpprestlib::Transfer transfer, cpplib::TCRefPtr<cpplib::File> file, DropboxExchangeDone done,
                          cpplib::TCRefPtr<cpprestlib::HTTPTransaction>& transaction);
