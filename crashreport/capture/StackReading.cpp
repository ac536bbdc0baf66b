/*
 * Measures a stack by unwind tables and by frame records, then reads it by whichever the
 * measurement chose.
 */
#include "crashreport/capture/StackReading.h"

#include "crashreport/capture/StackWalk.h"
#include "crashreport/capture/TableUnwind.h"

namespace nightjar {

StackReading measureStack(const MachineContext& context, int limit)
{
    const int records = frameChainCountUpTo(context, limit);
    const int tables = unwindStack(context, nullptr, 0, limit);
    if (tables > 0 && tables >= records)
        return {true, tables};
    return {false, records};
}

int readStack(const MachineContext& context, const StackReading& reading, uintptr_t* addresses, int skip, int maximum)
{
    // A negative count is a failed table walk; the frame-record walk then starts over at the
    // beginning of addresses, with the same skip.
    if (reading.byTables) {
        const int count = unwindStack(context, addresses, skip, maximum);
        if (count >= 0)
            return count;
    }
    return walkStack(context, addresses, skip, maximum);
}

} // namespace nightjar
