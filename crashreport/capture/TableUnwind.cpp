#include "crashreport/capture/TableUnwind.h"

#include "crashreport/capture/CrashDeadline.h"
#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/LoaderLock.h"
#include "crashreport/capture/StackWalk.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <algorithm>
#include <atomic>
#include <dlfcn.h>

namespace nightjar {

namespace {

// libunwind.so also defines the process-wide _Unwind_* and backtrace(): linked as usual it could
// take over the unwinding of every C++ throw from the compiler's runtime. Loaded with RTLD_LOCAL,
// only the functions looked up here are reached.
constexpr const char* kLibrary = "libunwind.so.8";

#define TALON_SYMBOL_TEXT(name) TALON_SYMBOL_TEXT_OF(name)
#define TALON_SYMBOL_TEXT_OF(name) #name

struct Unwinder {
    decltype(&unw_init_local2) initialise;
    decltype(&unw_step) step;
    decltype(&unw_get_reg) readRegister;
    decltype(&unw_is_signal_frame) isSignalFrame;
    decltype(&unw_tdep_getcontext) captureContext;
    decltype(&unw_set_caching_policy) setCachingPolicy;
    unw_addr_space_t* localSpace;
};

std::atomic<const Unwinder*> gUnwinder{nullptr};

template <typename Function>
bool lookUp(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// The rest of a walk from a frame the tables know nothing of, by its frame records: libunwind's own
// guess there takes stack words for return addresses.
int continueByFrameRecords(const MachineContext& frame, uintptr_t* addresses, int skip, int maximum)
{
    if (!addresses)
        return std::max(0, frameChainCountUpTo(frame, skip + maximum) - skip);
    return walkStack(frame, addresses, skip, maximum);
}

// Signal frames a walk may pass to a lower stack: more than signals nest on one thread.
constexpr int kMaximumStackDrops = 8;

// Frames from the cursor on: the stack pointer must grow from frame to frame, so a damaged stack
// cannot loop. Only a signal frame may lead to a lower stack (the alternate one), a few times at
// most and never back to where the walk began: a crash handler that runs over the stack it walks
// (its thread's frames ran into its signal stack) leads through its own signal frame back to the
// crash, round and round. Code outside every loaded image (generated code, a wild address) has no
// tables: the frame records go on from there.
int walkFrames(const Unwinder& unwinder, unw_cursor_t* cursor, uintptr_t* addresses, int skip, int maximum)
{
    int frame = 0;
    int count = 0;
    int drops = 0;
    unw_word_t previousStack = 0;
    unw_word_t firstInstruction = 0;
    unw_word_t firstStack = 0;
    while (count < maximum) {
        unw_word_t instruction = 0;
        unw_word_t stack = 0;
        if (unwinder.readRegister(cursor, UNW_REG_IP, &instruction) < 0 || instruction == 0 ||
            unwinder.readRegister(cursor, UNW_REG_SP, &stack) < 0) {
            break;
        }
        if (frame == 0) {
            firstInstruction = instruction;
            firstStack = stack;
        } else if (instruction == firstInstruction && stack == firstStack) {
            break;
        }
        if (frame > 0 && stack <= previousStack &&
            (unwinder.isSignalFrame(cursor) <= 0 || ++drops > kMaximumStackDrops)) {
            break;
        }
        if (!imageContainingAddress(uintptr_t(instruction))) {
            unw_word_t framePointer = 0;
            unwinder.readRegister(cursor, UNW_TDEP_BP, &framePointer);
            const MachineContext rest = machineContextOfFrame(instruction, framePointer, stack);
            return count + continueByFrameRecords(rest, addresses ? addresses + count : nullptr,
                                                  std::max(0, skip - frame), maximum - count);
        }
        previousStack = stack;
        crashDeadlineProgress();
        if (frame++ >= skip) {
            if (addresses)
                addresses[count] = uintptr_t(instruction);
            ++count;
        }
        if (unwinder.step(cursor) <= 0)
            break;
    }
    return count;
}

// libunwind checks every stack word before reading it (local mode validates its reads), so a
// damaged stack ends the walk rather than faulting.
int walk(const Unwinder& unwinder, unw_context_t* context, int flags, uintptr_t* addresses, int skip, int maximum)
{
    unw_cursor_t cursor;
    if (unwinder.initialise(&cursor, context, flags) < 0)
        return -1;
    return walkFrames(unwinder, &cursor, addresses, skip, maximum);
}

} // namespace

bool loadTableUnwinder()
{
    static const bool loaded = [] {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        static Unwinder unwinder;
        const bool found = lookUp(library, TALON_SYMBOL_TEXT(unw_init_local2), &unwinder.initialise) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_step), &unwinder.step) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_get_reg), &unwinder.readRegister) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_is_signal_frame), &unwinder.isSignalFrame) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_tdep_getcontext), &unwinder.captureContext) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_set_caching_policy), &unwinder.setCachingPolicy) &&
                           lookUp(library, TALON_SYMBOL_TEXT(unw_local_addr_space), &unwinder.localSpace);
        // A cache per thread would take no lock. Where libunwind has none (Debian's build) it keeps
        // one cache under a lock it holds with every signal blocked: no stopped thread holds it.
        if (!found || unwinder.setCachingPolicy(*unwinder.localSpace, UNW_CACHE_PER_THREAD) != 0) {
            dlclose(library);
            return false;
        }
        gUnwinder.store(&unwinder, std::memory_order_release);
        // libunwind sets itself up on first use: let that happen now rather than at crash time.
        imageCacheRefresh();
        uintptr_t first[4];
        unwindCallingThread(first, 0, 4);
        return true;
    }();
    return loaded;
}

int unwindStack(const MachineContext& context, uintptr_t* addresses, int skip, int maximum)
{
    const Unwinder* unwinder = gUnwinder.load(std::memory_order_acquire);
    unw_context_t registers;
    if (!unwinder || !userContextFromMachineContext(context, &registers))
        return -1;
    // The first address is where the thread was stopped, not a return address.
    return walk(*unwinder, &registers, UNW_INIT_SIGNAL_FRAME, addresses, skip, maximum);
}

void disableTableUnwinding() { gUnwinder.store(nullptr, std::memory_order_release); }

__attribute__((noinline)) int unwindCallingThread(uintptr_t* addresses, int skip, int maximum)
{
    const Unwinder* unwinder = gUnwinder.load(std::memory_order_acquire);
    unw_context_t registers;
    if (!unwinder || unwinder->captureContext(&registers) != 0)
        return -1;
    // libunwind looks tables up through dl_iterate_phdr while it holds its cache's lock. Whatever
    // stops threads takes the loader's lock first and then walks: a walk here taking the two the
    // other way round would wait on it for ever, while it waits on this one. So the loader's lock
    // comes first here too. The context stays good: this frame, its first, is still there.
    int count = -1;
    auto walkFromHere = [&] {
        // Frame 0 is this function itself.
        count = walk(*unwinder, &registers, 0, addresses, skip + 1, maximum);
    };
    withLoaderLockHeld(walkFromHere);
    return count;
}

} // namespace nightjar
