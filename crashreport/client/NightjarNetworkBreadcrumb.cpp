/*
 * Builds a breadcrumb from the facts of one finished HTTP request. The duration and method go in
 * first, then the URL, split into an address without query and a map of parameters, then the sizes
 * and the status where known. The status also picks the message.
 */
#include "crashreport/client/NightjarNetworkBreadcrumb.h"

#include "crashreport/support/NightjarJSONValues.h"

#include <limits>

QString NightjarURLWithoutQuery(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery).toString(); }

QVariantMap NightjarURLParameters(const QUrl& url)
{
    QVariantMap parameters;
    if (!url.hasQuery())
        return parameters;
    // Split while still encoded, so an escaped "%26" or "%3D" stays part of its name or value.
    // "a=1&b&a=2" gives a the list 1, 2 and b null; "a=b=c" gives a the value "b=c".
    for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        const QVariant value =
            equals < 0 ? nightjarJSONNull() : QVariant(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
        if (!parameters.contains(name)) {
            parameters.insert(name, value);
            continue;
        }
        QVariant& existing = parameters[name];
        // The second value turns the entry into a list; a third joins that list instead of nesting
        // it.
        QVariantList values = existing.typeId() == QMetaType::QVariantList ? existing.toList() : QVariantList{existing};
        values.append(value);
        existing = values;
    }
    return parameters;
}

std::optional<NightjarBreadcrumb> NightjarNetworkBreadcrumb(const std::optional<NightjarNetworkRequest>& request)
{
    if (!request)
        return std::nullopt;
    // 0.25 s becomes 250; a negative duration gives 0, and the cap keeps huge ones within uint32_t
    // for the cast.
    const double milliseconds = request->durationSeconds * 1000.0;
    QVariantMap metadata{
        {QStringLiteral("duration"),
         qulonglong(
             milliseconds <= 0 ? 0 : uint32_t(std::min(milliseconds, double(std::numeric_limits<uint32_t>::max()))))},
        {QStringLiteral("method"), request->method}};
    if (!request->url.isEmpty()) {
        metadata.insert(QStringLiteral("url"), NightjarURLWithoutQuery(request->url));
        metadata.insert(QStringLiteral("urlParams"), NightjarURLParameters(request->url));
    }
    // A nonzero count of sent bytes wins; the body's length is used only when that count is 0.
    if (request->bytesSent != 0)
        metadata.insert(QStringLiteral("requestContentLength"), qlonglong(request->bytesSent));
    else if (request->bodyLength)
        metadata.insert(QStringLiteral("requestContentLength"), qlonglong(*request->bodyLength));
    // Stays the message without a status, and for one below 100 or from 500 up: 404 reads as
    // failed, 503 as error.
    QString message = QStringLiteral("NSURLSession request error");
    if (request->status) {
        metadata.insert(QStringLiteral("responseContentLength"), qlonglong(request->bytesReceived));
        metadata.insert(QStringLiteral("status"), *request->status);
        if (*request->status >= 100 && *request->status < 400)
            message = QStringLiteral("NSURLSession request succeeded");
        else if (*request->status >= 400 && *request->status < 500)
            message = QStringLiteral("NSURLSession request failed");
    }
    NightjarBreadcrumb breadcrumb;
    breadcrumb.type = BreadcrumbRequest;
    breadcrumb.message = message;
    breadcrumb.metadata = metadata;
    return breadcrumb;
}
