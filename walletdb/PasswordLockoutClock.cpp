/*
 * Asks the platform for its clock on each call; a null platform also answers 0.
 */
#include "walletdb/PasswordLockoutClock.h"

#include "base/PlatformFactory.h"

namespace DBWallet {

uint32_t lockoutClockSeconds(cpplib::PlatformFactory* platform)
{
    cpplib::TCRefPtr<cpplib::TimeSystem> time = platform ? platform->getTimeSystem() : nullptr;
    return time ? time->nowLocalSeconds() : 0;
}

} // namespace DBWallet
