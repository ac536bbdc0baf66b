/*
 * Creates mutexes and puts the calling thread to sleep.
 */
#include "base/posix/PosixThreadSystem.h"

#include "base/posix/PosixMutex.h"

#include <ctime>

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::Mutex> PosixThreadSystem::createMutex(const wchar_t*) { return new PosixMutex; }

int PosixThreadSystem::sleep(int milliseconds)
{
    // 1500 becomes 1 second and 500000000 nanoseconds.
    const timespec duration{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    // A signal can end the sleep early, giving -1.
    return nanosleep(&duration, nullptr);
}

} // namespace platformlibposix
