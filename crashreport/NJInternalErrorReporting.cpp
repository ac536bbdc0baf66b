#include "crashreport/NJInternalErrorReporting.h"

#include "base/qt/ErrorObject.h"

#include <mutex>

namespace {

std::mutex gMutex;
std::shared_ptr<NJInternalErrorReporting> gReporter;
std::function<void(NJInternalErrorReporting&)> gPending;

} // namespace

std::shared_ptr<NJInternalErrorReporting> njSharedInternalErrorReporter()
{
    std::lock_guard lock(gMutex);
    return gReporter;
}

void njSetSharedInternalErrorReporter(std::shared_ptr<NJInternalErrorReporting> reporter)
{
    std::function<void(NJInternalErrorReporting&)> pending;
    {
        std::lock_guard lock(gMutex);
        gReporter = reporter;
        if (reporter)
            pending = std::exchange(gPending, {});
    }
    if (pending)
        pending(*reporter);
}

void njPerformWithInternalErrorReporter(std::function<void(NJInternalErrorReporting&)> block)
{
    std::shared_ptr<NJInternalErrorReporting> reporter;
    {
        std::lock_guard lock(gMutex);
        reporter = gReporter;
        if (!reporter) {
            gPending = std::move(block);
            return;
        }
    }
    block(*reporter);
}

QString njErrorDescription(const ErrorObject& error)
{
    QString detail = error.userInfo().value(QStringLiteral("NSDebugDescription")).toString();
    if (detail.isEmpty())
        detail = error.localizedDescription();
    return QStringLiteral("%1 %2: %3").arg(error.domain()).arg(error.code()).arg(detail);
}
