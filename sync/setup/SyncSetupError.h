#pragma once
#include "base/qt/ErrorObject.h"

// The set-up's refusals, codes 0-12, in the domain "SyncSetup", with the code's message.
class SyncSetupError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("SyncSetup");

    enum Code : int {
        kSuccess = 0,
        kNameExists = 1,
        kNameAndTypeExist = 2,
        kNameWithOtherPathExists = 3,
        kWalletNameNotSupported = 4,
        kNullArgument = 5,
        kUnexpectedDeviceResponse = 6,
        kCurlError = 7,
        kWrongAccessCode = 8,
        kOldDeviceVersion = 9,
        kCannotConnectToDevice = 10,
        kInvalidArgument = 11,
        kWrongDeviceType = 12,
    };

    explicit SyncSetupError(int code);

    // The message of a code; codes 13 and above get "Sync Setup Error <code>".
    static QString messageForCode(int code);
};
