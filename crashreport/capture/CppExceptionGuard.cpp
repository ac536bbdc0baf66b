// The C++ guard: the terminate handler, and the process's own __cxa_throw, which records the
// thrower's stack before every throw. Both live in this file so that linking the guard always
// brings the hook.
#include "crashreport/capture/CaptureEngine.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/StackWalk.h"
#include "crashreport/capture/TableUnwind.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <pthread.h>
#include <typeinfo>

namespace nightjar {

namespace {

constexpr int kMaximumRecordedFrames = 30;
constexpr int kMaximumTerminateFrames = 150;
constexpr size_t kDescriptionSize = 1000;

std::atomic<bool> gInstalled{false};
std::atomic<bool> gCapture{false};
GuardContext* gGuard = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
uintptr_t gRecordedStack[kMaximumRecordedFrames];
int gRecordedCount = 0;
char gDescription[kDescriptionSize];

// The return addresses of the caller's stack, starting with the return into the caller.
__attribute__((noinline)) void recordStack()
{
    ucontext_t here;
    memset(&here, 0, sizeof here);
#if defined(__x86_64__)
    here.uc_mcontext.gregs[REG_RIP] = greg_t(reinterpret_cast<uintptr_t>(&recordStack));
    here.uc_mcontext.gregs[REG_RBP] = greg_t(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
#elif defined(__aarch64__)
    here.uc_mcontext.pc = reinterpret_cast<uintptr_t>(&recordStack);
    here.uc_mcontext.regs[29] = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
    MachineContext context;
    machineContextFromUserContext(&here, &context);
    gRecordedCount = walkStack(context, gRecordedStack, 1, kMaximumRecordedFrames);
}

struct StackBounds {
    uintptr_t low = 0;
    uintptr_t high = 0;
};

// The calling thread's own stack; found once per thread.
const StackBounds& stackBounds()
{
    thread_local StackBounds bounds;
    if (bounds.high == 0) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
                bounds.low = uintptr_t(address);
                bounds.high = uintptr_t(address) + size;
            }
            pthread_attr_destroy(&attributes);
        }
    }
    return bounds;
}

// The throw path runs on every C++ throw. On the thread's own stack, everything above the current
// frame is mapped, so the caller's frame records are followed with plain loads rather than a
// system call per frame; anywhere else (an alternate signal stack) the safe walk is used.
__attribute__((noinline)) void recordThrowStack()
{
    const StackBounds& bounds = stackBounds();
    auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (frame < bounds.low || frame + 16 > bounds.high) {
        recordStack();
        return;
    }
    int count = 0;
    while (count < kMaximumRecordedFrames) {
        const auto* record = reinterpret_cast<const uintptr_t*>(frame);
        const uintptr_t previous = record[0];
        const uintptr_t returnAddress = record[1];
        if (returnAddress == 0 || previous <= frame || previous % sizeof(uintptr_t) != 0 || previous + 16 > bounds.high)
            break;
        gRecordedStack[count++] = returnAddress;
        frame = previous;
    }
    gRecordedCount = count;
}

// Copies at most 999 bytes, cut where a UTF-8 character begins so that the text stays valid.
void setDescription(const char* text)
{
    size_t length = strlen(text);
    if (length >= kDescriptionSize) {
        length = kDescriptionSize - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    memcpy(gDescription, text, length);
    gDescription[length] = '\0';
}

template <typename Integer>
void describeSigned(Integer value)
{
    snprintf(gDescription, sizeof gDescription, "%lld", static_cast<long long>(value));
}

template <typename Integer>
void describeUnsigned(Integer value)
{
    snprintf(gDescription, sizeof gDescription, "%llu", static_cast<unsigned long long>(value));
}

void describeReal(double value) { formatFloatingPoint(value, 16, gDescription, sizeof gDescription); }

// Rethrows the current exception to learn its value; true when it has a description.
bool describeCurrentException()
{
    gDescription[0] = '\0';
    try {
        throw;
    } catch (const std::exception& exception) {
        setDescription(exception.what());
    } catch (const std::exception* exception) {
        setDescription(exception ? exception->what() : "");
    } catch (char value) {
        describeSigned(value);
    } catch (short value) {
        describeSigned(value);
    } catch (int value) {
        describeSigned(value);
    } catch (long value) {
        describeSigned(value);
    } catch (long long value) {
        describeSigned(value);
    } catch (unsigned char value) {
        describeUnsigned(value);
    } catch (unsigned short value) {
        describeUnsigned(value);
    } catch (unsigned int value) {
        describeUnsigned(value);
    } catch (unsigned long value) {
        describeUnsigned(value);
    } catch (unsigned long long value) {
        describeUnsigned(value);
    } catch (float value) {
        describeReal(value);
    } catch (double value) {
        describeReal(value);
    } catch (long double value) {
        describeReal(double(value));
    } catch (const char* value) {
        setDescription(value ? value : "");
    } catch (...) {
        return false;
    }
    return true;
}

struct Stack {
    const uintptr_t* addresses = nullptr;
    int count = 0;
};

// The stack of the report, read here, before any thread is stopped. The terminate handler runs on
// the thread that threw: an exception that found no handler has unwound nothing, so the thrower's
// frames are still below this one and the unwind tables reach all of them, through libraries
// without frame pointers too. The frame-record stack taken at the throw is the fallback (and the
// only record once frames were unwound, as past a noexcept function). Without an exception the
// stack is the caller's of std::terminate.
__attribute__((noinline)) Stack terminateStack(bool withException, uintptr_t (&buffer)[kMaximumTerminateFrames])
{
    imageCacheAddLoadedAtCrash();
    // Past this function and the handler: starts with the return into the handler's caller.
    const int unwound = unwindCallingThread(buffer, 2, kMaximumTerminateFrames);
    if (!withException) {
        if (unwound > 0)
            return {buffer, unwound};
        if (gRecordedCount == 0)
            recordStack();
    } else if (unwound > 0 && gRecordedCount > 1) {
        // The recorded return into the thrower marks where the thrower's frames begin.
        for (int i = 0; i < unwound; ++i) {
            if (buffer[i] == gRecordedStack[1])
                return {buffer + i, unwound - i};
        }
    }
    // Without the first entry: the frame of __cxa_throw (or of this handler) itself.
    if (gRecordedCount > 1)
        return {gRecordedStack + 1, gRecordedCount - 1};
    return {};
}

void onTerminate()
{
    const char* name = nullptr;
    const char* description = nullptr;
    std::type_info* type = abi::__cxa_current_exception_type();
    if (type) {
        // Rethrowing must not replace the thrower's recorded stack.
        gCapture = false;
        name = type->name();
        if (describeCurrentException())
            description = gDescription;
    } else {
        name = "std::terminate";
        description = "throw may have been called without an exception";
    }
    // On this thread's stack, so that another thread's terminate cannot overwrite it.
    uintptr_t unwound[kMaximumTerminateFrames];
    const Stack stack = terminateStack(type != nullptr, unwound);
    gCapture = gInstalled.load();

    if (beginHandlingCrash(currentThread())) {
        GuardContext* guard = gGuard;
        guard->crashType = CrashTypeCPPException;
        guard->registersAreValid = false;
        guard->stackTrace = stack.addresses;
        guard->stackTraceLength = stack.count;
        guard->cppException.name = name;
        guard->crashReason = description;
        handleCrash(guard, CrashTypeAll);
    }
    if (gPreviousTerminate)
        gPreviousTerminate();
}

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

} // namespace

bool installCppExceptionGuard(GuardContext* guard)
{
    if (gInstalled.exchange(true))
        return true;
    gGuard = guard;
    gPreviousTerminate = std::set_terminate(onTerminate);
    gCapture = true;
    return true;
}

void uninstallCppExceptionGuard()
{
    if (!gInstalled.load())
        return;
    gCapture = false;
    std::set_terminate(gPreviousTerminate);
    gInstalled = false;
}

int recordedThrowStack(const uintptr_t** addresses)
{
    *addresses = gRecordedStack;
    return gRecordedCount;
}

} // namespace nightjar

// Every C++ throw of the process comes here first.
// No [[noreturn]] here: <cxxabi.h> declares it so first, and the attribute may not be added later.
extern "C" void __cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*))
{
    if (nightjar::gCapture.load(std::memory_order_relaxed))
        nightjar::recordThrowStack();
    static const auto next = reinterpret_cast<nightjar::CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    next(thrown, type, destructor);
    __builtin_unreachable();
}
