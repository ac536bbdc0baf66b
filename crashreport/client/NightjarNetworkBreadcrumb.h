#pragma once

#include "crashreport/model/NightjarBreadcrumb.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// What the program knows of one finished HTTP request: it has no URL-session metrics.
struct NightjarNetworkRequest {
    QString method;
    QUrl url; // may be empty
    int64_t bytesSent = 0;
    std::optional<int64_t> bodyLength;
    std::optional<int> status; // none when there was no HTTP response
    int64_t bytesReceived = 0;
    double durationSeconds = 0;
};

// The "request" breadcrumb of a request; none without one.
std::optional<NightjarBreadcrumb> NightjarNetworkBreadcrumb(const std::optional<NightjarNetworkRequest>& request);
// The URL without its query (and the "?" before it).
QString NightjarURLWithoutQuery(const QUrl& url);
// Query items by name; a name without a value maps to null, a repeated name to the list of values.
QVariantMap NightjarURLParameters(const QUrl& url);
