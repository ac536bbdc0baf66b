#include "crashreport/capture/StackWalk.h"

#include "crashreport/capture/SafeMemory.h"

namespace talon {

namespace {

constexpr int kMaximumChainLength = 10'000'000;

struct FrameRecord {
    uintptr_t previous;
    uintptr_t returnAddress;
};

bool readRecord(uintptr_t address, FrameRecord* record)
{
    return address != 0 && safeRead(reinterpret_cast<const void*>(address), record, sizeof *record);
}

} // namespace

int frameChainCount(const MachineContext& context)
{
    if (instructionAddress(context) == 0) return 0;
    FrameRecord record;
    if (!readRecord(framePointer(context), &record)) return 1;
    int count = 1;
    while (count < kMaximumChainLength && record.previous != 0 && readRecord(record.previous, &record)) ++count;
    return count;
}

bool frameChainHasAtLeast(const MachineContext& context, int minimum)
{
    if (instructionAddress(context) == 0) return false;
    FrameRecord record;
    if (!readRecord(framePointer(context), &record) || minimum < 2) return true;
    for (int reached = 1; reached < minimum; ++reached) {
        if (record.previous == 0 || !readRecord(record.previous, &record)) return false;
    }
    return true;
}

int walkStack(const MachineContext& context, uintptr_t* addresses, int skip, int maximum)
{
    if (maximum <= 0) return 0;
    int count = 0;
    if (skip == 0) addresses[count++] = instructionAddress(context);
    if (skip <= 1 && linkRegister(context) != 0 && count < maximum) addresses[count++] = linkRegister(context);
    if (count >= maximum) return count;

    FrameRecord record;
    if (!readRecord(framePointer(context), &record)) return count;
    for (int passed = 1; passed < skip; ++passed) {
        if (!readRecord(record.previous, &record)) return count;
    }
    // The outermost record's return address is left out, as the chain count leaves it out.
    while (count < maximum && record.returnAddress != 0) {
        const uintptr_t returnAddress = record.returnAddress;
        if (!readRecord(record.previous, &record)) break;
        addresses[count++] = returnAddress;
    }
    return count;
}

} // namespace talon
