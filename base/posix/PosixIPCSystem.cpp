/*
 * Answers each request for an inter-process object with null, and reports zero for count and
 * state.
 */
#include "base/posix/PosixIPCSystem.h"

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::CRefCount> PosixIPCSystem::createObject(const wchar_t*) { return nullptr; }

int PosixIPCSystem::objectCount() { return 0; }

int PosixIPCSystem::objectState() { return 0; }

} // namespace platformlibposix
