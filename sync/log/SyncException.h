#pragma once
#include <cstdint>
#include <string>

namespace Sync {

// The one way sync code reports a failure. Each exception carries its finished message; thrown by
// value, caught by reference. The arguments after a key or id fill its printf-style format.
class SyncException {
public:
    // The key's text from the "Sync" table, formatted. The key must outlive the exception (keys
    // are the constants of SyncStringKeys.h).
    explicit SyncException(const wchar_t* key, ...);
    virtual ~SyncException() = default;

    const wchar_t* getMessage() const { return m_message.c_str(); }
    const wchar_t* getKey() const { return m_key; }
    // True when both keys are set and equal as texts.
    bool isKey(const wchar_t* key) const;

protected:
    SyncException() = default;

    std::wstring m_message;
    const wchar_t* m_key = nullptr;
};

// A numbered message.
class SyncExceptionEx : public SyncException {
public:
    explicit SyncExceptionEx(uint32_t stringId, ...);
    uint32_t getStringId() const { return m_stringId; }

private:
    uint32_t m_stringId;
};

// A keyed message followed by " (" + the system's text for the error number + ")".
class PlatformSyncException : public SyncException {
public:
    PlatformSyncException(int32_t platformError, const wchar_t* key, ...);
};

// A keyed message followed by " (" + the text of a wallet database result code + ")"; a negative
// code is a negated system error number.
class DBWalletSyncException : public SyncException {
public:
    DBWalletSyncException(int32_t dbError, const wchar_t* key, ...);
    int32_t getDatabaseCode() const { return m_databaseCode; }

protected:
    DBWalletSyncException() = default;

    int32_t m_databaseCode = 0;
};

// As DBWalletSyncException with a numbered message in front.
class DBWalletSyncExceptionEx : public DBWalletSyncException {
public:
    DBWalletSyncExceptionEx(int32_t dbError, uint32_t stringId, ...);
    uint32_t getStringId() const { return m_stringId; }

private:
    uint32_t m_stringId;
};

// Work stopped because the run was cancelled.
class CancelledSyncException : public SyncException {
public:
    CancelledSyncException() = default;
};

} // namespace Sync
