#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <cstdint>
#include <optional>

// The result codes of every Dropbox request, also the codes of the errors in
// "DropboxCloudSyncErrorDomain".
enum DropboxResult : uint32_t {
    kDropboxSuccess = 0,
    kDropboxCancelled = 1,
    kDropboxNotAuthorized = 2,
    kDropboxAccessError = 3,
    kDropboxWalletNotFound = 4,
    kDropboxLoginInfoEmpty = 5,
    kDropboxInternalLoginError = 6,
    kDropboxNewerVersion = 7,
};

class DropboxError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("DropboxCloudSyncErrorDomain");

    DropboxError(uint32_t code, const QString& message);

    // The message of a code; unknown codes give "Unknown result: <code>".
    static QString messageForResult(uint32_t code);
};

// The error object of a result: none for success, else the code's message.
std::optional<ErrorObject> errorForDropboxResult(uint32_t code);
