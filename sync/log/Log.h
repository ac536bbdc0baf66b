#pragma once
#include "sync/api/SyncResult.h"
#include "sync/log/BaseLog.h"
#include "sync/log/SyncMessages.h"

#include <optional>
#include <string>
#include <type_traits>

namespace Sync {

// The run's log: its frame (header, pair lines, result lines, footer) and the numbered messages,
// over the process's QA log.
class Log : public BaseLog {
public:
    explicit Log(const wchar_t* path = nullptr);

    virtual void beginRun();
    virtual void logSyncingPair(const wchar_t* localName, const wchar_t* remoteName, int direction);
    // Throws SyncExceptionEx 123 when nothing succeeded or failed although there were links.
    virtual void logSyncSuccessfulOrNot(bool anySucceeded, bool anyFailed, int linkCount);
    virtual void endRun();
    // How the run ended, decided once from what the run logged, and its result line, which never
    // says more than that value: a run that failed is never reported a success. The value is the
    // one the run returns and stores.
    ::SyncResult logRunResult(bool cancelled, bool endedByException, bool anySucceeded, bool anyFailed, int linkCount);
    // The value logRunResult decided; nothing before it ran.
    std::optional<::SyncResult> runResult() const { return m_runResult; }
    virtual void logCannotSyncWithItself(const wchar_t* walletPath, const wchar_t* location);

    // A numbered message. Every text argument (they come from user data: wallet, card and
    // location names) is HTML-escaped here, once.
    template <class... Arguments>
    void logMessage(int kind, int indent, uint32_t messageNumber, const Arguments&... arguments)
    {
        log(kind, indent, getSyncMessageText(messageNumber), escapedArgument(arguments)...);
    }

private:
    std::optional<::SyncResult> m_runResult;

    const wchar_t* escapedArgument(const wchar_t* text) { return escape(text); }
    const wchar_t* escapedArgument(const std::wstring& text) { return escape(text.c_str()); }
    template <class Number>
    requires std::is_arithmetic_v<Number> Number escapedArgument(Number value) { return value; }
};

} // namespace Sync
