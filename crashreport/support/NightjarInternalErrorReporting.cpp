/*
 * Holds the process's one reporter of internal failures and at most one block waiting for it. A
 * block handed in before a reporter exists is kept, and runs on the thread that later sets one.
 */
#include "crashreport/support/NightjarInternalErrorReporting.h"

#include "base/qt/ErrorObject.h"

#include <mutex>

namespace {

std::mutex gMutex;
std::shared_ptr<NightjarInternalErrorReporting> gReporter;
std::function<void(NightjarInternalErrorReporting&)> gPending;

} // namespace

std::shared_ptr<NightjarInternalErrorReporting> nightjarSharedInternalErrorReporter()
{
    std::lock_guard lock(gMutex);
    return gReporter;
}

void nightjarSetSharedInternalErrorReporter(std::shared_ptr<NightjarInternalErrorReporting> reporter)
{
    std::function<void(NightjarInternalErrorReporting&)> pending;
    {
        std::lock_guard lock(gMutex);
        gReporter = reporter;
        // Setting a null reporter leaves the waiting block in place for the next real one.
        if (reporter)
            pending = std::exchange(gPending, {});
    }
    // Runs after the lock is released: the block may call back into these functions, and
    // std::mutex cannot be locked twice by one thread.
    if (pending)
        pending(*reporter);
}

void nightjarPerformWithInternalErrorReporter(std::function<void(NightjarInternalErrorReporting&)> block)
{
    std::shared_ptr<NightjarInternalErrorReporting> reporter;
    {
        std::lock_guard lock(gMutex);
        reporter = gReporter;
        if (!reporter) {
            gPending = std::move(block);
            return;
        }
    }
    // The local shared pointer keeps this reporter alive during the block, even if another is set
    // meanwhile.
    block(*reporter);
}

QString nightjarErrorDescription(const ErrorObject& error)
{
    QString detail = error.userInfo().value(QStringLiteral("NSDebugDescription")).toString();
    if (detail.isEmpty())
        detail = error.localizedDescription();
    return QStringLiteral("%1 %2: %3").arg(error.domain()).arg(error.code()).arg(detail);
}
