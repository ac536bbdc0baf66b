#pragma once

#include "crashreport/support/NightjarJSON.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

// The result of one POST to the crash-reporting service.
enum NightjarDeliveryStatus {
    NightjarDeliveryStatusDelivered = 0,
    NightjarDeliveryStatusFailed = 1,
    NightjarDeliveryStatusUndeliverable = 2
};

inline const QString NightjarApiClientErrorDomain = QStringLiteral("NightjarApiClientErrorDomain");
inline const QString NightjarErrorFailingURLKey = QStringLiteral("NSErrorFailingURLKey");

// Request headers in the order they are set; a later one replaces an earlier one of that name.
using NightjarHeaders = std::vector<std::pair<QString, QString>>;

// "sha1 " and the 40 lowercase hexadecimal digits of the SHA-1 of the body.
QString NightjarIntegrityHeaderValue(const QByteArray& body);

// Posts the JSON body with "Content-Type", "Nightjar-Integrity", "Nightjar-Sent-At" and then the
// given headers. 2xx is delivered; 4xx other than 402, 407, 408 and 429 is undeliverable; any
// other status, a transport error or no answer within the time-out is failed (worth a retry).
// Call it on a thread whose event loop turns: the completion arrives there, never inside the call.
void NightjarPostJSONData(const QByteArray& body, const NightjarHeaders& headers, const QString& url,
                          std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion,
                          std::chrono::milliseconds timeout = std::chrono::seconds(15));

#include "crashreport/delivery/NightjarOperationQueue.h"

// One POST as an operation of a queue: it runs until the answer (or its absence) is known.
class NightjarPostOperation : public NightjarOperation {
public:
    NightjarPostOperation(QByteArray body, NightjarHeaders headers, QString url,
                          std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion = {});

protected:
    void start(std::function<void()> finish) override;

private:
    QByteArray m_body;
    NightjarHeaders m_headers;
    QString m_url;
    std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> m_completion;
};
