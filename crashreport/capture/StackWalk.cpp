#include "crashreport/capture/StackWalk.h"

#include "crashreport/capture/CrashDeadline.h"
#include "crashreport/capture/SafeMemory.h"

namespace nightjar {

namespace {

constexpr int kMaximumChainLength = 10'000'000;

struct FrameRecord {
    uintptr_t previous;
    uintptr_t returnAddress;
};

bool readRecord(uintptr_t address, FrameRecord* record)
{
    crashDeadlineProgress();
    return address != 0 && safeRead(reinterpret_cast<const void*>(address), record, sizeof *record);
}

// The next record of the chain. Stacks grow down, so a caller's record lies above its callee's:
// a previous pointer at or below the current record is corrupt (a cycle would otherwise be
// followed ten million times at crash time) and ends the chain.
bool readPrevious(uintptr_t current, FrameRecord* record)
{
    const uintptr_t previous = record->previous;
    return previous > current && readRecord(previous, record);
}

} // namespace

int frameChainCount(const MachineContext& context) { return frameChainCountUpTo(context, kMaximumChainLength); }

int frameChainCountUpTo(const MachineContext& context, int limit)
{
    if (instructionAddress(context) == 0 || limit <= 0)
        return 0;
    FrameRecord record;
    uintptr_t at = framePointer(context);
    if (!readRecord(at, &record))
        return 1;
    int count = 1;
    for (uintptr_t next = record.previous; count < limit && readPrevious(at, &record); next = record.previous) {
        at = next;
        ++count;
    }
    return count;
}

bool frameChainHasAtLeast(const MachineContext& context, int minimum)
{
    if (instructionAddress(context) == 0)
        return false;
    FrameRecord record;
    uintptr_t at = framePointer(context);
    if (!readRecord(at, &record) || minimum < 2)
        return true;
    for (int reached = 1; reached < minimum; ++reached) {
        const uintptr_t next = record.previous;
        if (!readPrevious(at, &record))
            return false;
        at = next;
    }
    return true;
}

int walkStack(const MachineContext& context, uintptr_t* addresses, int skip, int maximum)
{
    if (maximum <= 0)
        return 0;
    int count = 0;
    if (skip == 0)
        addresses[count++] = instructionAddress(context);
    if (skip <= 1 && linkRegister(context) != 0 && count < maximum)
        addresses[count++] = linkRegister(context);
    if (count >= maximum)
        return count;

    FrameRecord record;
    uintptr_t at = framePointer(context);
    if (!readRecord(at, &record))
        return count;
    for (int passed = 1; passed < skip; ++passed) {
        const uintptr_t next = record.previous;
        if (!readPrevious(at, &record))
            return count;
        at = next;
    }
    // The outermost record's return address is left out, as the chain count leaves it out.
    while (count < maximum && record.returnAddress != 0) {
        const uintptr_t returnAddress = record.returnAddress;
        const uintptr_t next = record.previous;
        if (!readPrevious(at, &record))
            break;
        at = next;
        addresses[count++] = returnAddress;
    }
    return count;
}

} // namespace nightjar
