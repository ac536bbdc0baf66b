#pragma once
#include "app/BiometricPolicy.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdlib>

// Skips the test, saying why, where the wrapper found no Secret Service to start.
#define SKIP_WITHOUT_KEYRING()                                                                                         \
    do {                                                                                                               \
        if (const char* missing = std::getenv("KESTRIN_KEYRING_MISSING"))                                              \
            GTEST_SKIP() << "No private keyring: " << missing;                                                         \
    } while (false)

// A device with a sensor and a new enough system; every check is counted and passes unless
// denied.
class TestBiometricPolicy : public BiometricPolicy {
public:
    TestBiometricPolicy() { install(this); }
    ~TestBiometricPolicy() override { install(nullptr); }
    bool canEvaluatePolicy(ErrorObject*) override { return true; }
    bool hasBiometry() override { return true; }
    bool isMinimumSystem() override { return true; }
    bool evaluatePolicy(const QString& reason, ErrorObject* error) override
    {
        reasons << reason;
        if (deny && error)
            *error = ErrorObject(errorDomain, -2, {{ErrorObject::localizedDescriptionKey, "Canceled by user."}});
        return !deny;
    }
    QStringList reasons;
    bool deny = false;
};

// secret-tool, the Secret Service's own command, as the outside check.
inline QByteArray secretToolLookup(const QString& service, const QString& account)
{
    QProcess tool;
    tool.start("secret-tool", {"lookup", "service", service, "account", account});
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}
