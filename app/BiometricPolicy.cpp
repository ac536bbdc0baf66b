/*
 * Hands out the installed policy, or while none is installed a built-in one that answers false to
 * each question and fills in the caller's error when a pointer for it is given.
 */
#include "app/BiometricPolicy.h"

#include <QCoreApplication>

namespace {

class NoBiometricDevice : public BiometricPolicy {
public:
    bool canEvaluatePolicy(ErrorObject* error) override
    {
        if (error)
            *error = notAvailable();
        return false;
    }
    bool hasBiometry() override { return false; }
    bool isMinimumSystem() override { return false; }
    bool evaluatePolicy(const QString&, ErrorObject* error) override { return canEvaluatePolicy(error); }

private:
    static ErrorObject notAvailable()
    {
        return ErrorObject(
            errorDomain, biometryNotAvailableError,
            {{ErrorObject::localizedDescriptionKey,
              QCoreApplication::translate("BiometricPolicy", "Touch ID is not available on this computer.")}});
    }
};

// Only the address is kept, so whoever installs a policy must keep it alive until null or another
// policy replaces it.
BiometricPolicy* installedPolicy = nullptr;

} // namespace

BiometricPolicy& BiometricPolicy::current()
{
    static NoBiometricDevice linuxPolicy;
    return installedPolicy ? *installedPolicy : linuxPolicy;
}

void BiometricPolicy::install(BiometricPolicy* policy) { installedPolicy = policy; }
