#pragma once
#include <cstdint>

namespace Sync {

// The terse diagnostic trace beside the user's sync log; the HTML log sends it copies of its
// errors and warnings.
class BaseQALog {
public:
    virtual void logCommitCounts(uint32_t oldLocal, uint32_t oldRemote, uint32_t currentLocal,
                                 uint32_t currentRemote) = 0;
    virtual void logFinalCommitCounts(uint32_t local, uint32_t remote) = 0;
    virtual void logBackingUp(const wchar_t* path, const wchar_t* name, const wchar_t* backupPath, bool isRemote) = 0;
    virtual void logDeletingUnchangedBackup(const wchar_t* path) = 0;
    virtual void logErrorWritten(const wchar_t* text) = 0;
    virtual void logWarningWritten(const wchar_t* text) = 0;
    // The sync log file could not be written.
    virtual void logLogFileNotWritten(const wchar_t* path, const wchar_t* reason) = 0;

protected:
    ~BaseQALog() = default;
};

} // namespace Sync
