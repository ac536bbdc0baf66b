#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// The device's biometric check. Linux has no biometric device, so the program's policy answers
// "not available"; tests install a policy of their own.
class BiometricPolicy {
public:
    static inline const QString errorDomain = QStringLiteral("com.apple.LocalAuthentication");
    static constexpr int biometryNotAvailableError = -6;

    virtual ~BiometricPolicy() = default;
    // Whether the owner-with-biometrics check can run; the error says why not.
    virtual bool canEvaluatePolicy(ErrorObject* error) = 0;
    // Whether the device has a biometric sensor at all.
    virtual bool hasBiometry() = 0;
    // Whether the system is new enough for the store (the store does nothing below it).
    virtual bool isMinimumSystem() = 0;
    // Runs the check before a stored password is handed out; false, with the error, when the
    // person failed or cancelled it.
    virtual bool evaluatePolicy(const QString& localizedReason, ErrorObject* error) = 0;

    static BiometricPolicy& current();
    // Null restores the program's policy. Not owned.
    static void install(BiometricPolicy* policy);
};
