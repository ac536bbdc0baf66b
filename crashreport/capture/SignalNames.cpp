/*
 * Turns signal numbers and signal codes into the names used in reports. A signal goes through a
 * switch; a code is looked up first among the sender codes, which apply to every signal, and then
 * in the table of its own signal. The names are string literals, so callers never free them, and a
 * miss gives nullptr.
 */
#include "crashreport/capture/ReportWriter.h"

#include <csignal>

namespace nightjar {

namespace {

struct CodeName {
    int code;
    const char* name;
};

const CodeName kSegvCodes[] = {{1, "SEGV_MAPERR"}, {2, "SEGV_ACCERR"}, {3, "SEGV_BNDERR"}, {4, "SEGV_PKUERR"}};
const CodeName kBusCodes[] = {
    {1, "BUS_ADRALN"}, {2, "BUS_ADRERR"}, {3, "BUS_OBJERR"}, {4, "BUS_MCEERR_AR"}, {5, "BUS_MCEERR_AO"}};
const CodeName kFpeCodes[] = {{1, "FPE_INTDIV"}, {2, "FPE_INTOVF"}, {3, "FPE_FLTDIV"}, {4, "FPE_FLTOVF"},
                              {5, "FPE_FLTUND"}, {6, "FPE_FLTRES"}, {7, "FPE_FLTINV"}, {8, "FPE_FLTSUB"}};
const CodeName kIllCodes[] = {{1, "ILL_ILLOPC"}, {2, "ILL_ILLOPN"}, {3, "ILL_ILLADR"}, {4, "ILL_ILLTRP"},
                              {5, "ILL_PRVOPC"}, {6, "ILL_PRVREG"}, {7, "ILL_COPROC"}, {8, "ILL_BADSTK"}};
const CodeName kTrapCodes[] = {{1, "TRAP_BRKPT"}, {2, "TRAP_TRACE"}, {3, "TRAP_BRANCH"}, {4, "TRAP_HWBKPT"}};
// Who sent the signal, the same for every signal.
const CodeName kSenderCodes[] = {{0, "SI_USER"},     {-1, "SI_QUEUE"}, {-2, "SI_TIMER"}, {-3, "SI_MESGQ"},
                                 {-4, "SI_ASYNCIO"}, {-5, "SI_SIGIO"}, {-6, "SI_TKILL"}, {0x80, "SI_KERNEL"}};

// N is deduced from the array, so a table can gain entries without a separate count to keep in
// step.
template <size_t N>
const char* find(const CodeName (&table)[N], int code)
{
    for (const CodeName& entry : table) {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

} // namespace

const char* signalName(int signal)
{
    switch (signal) {
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGPIPE: return "SIGPIPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGSYS: return "SIGSYS";
    case SIGTRAP: return "SIGTRAP";
    case SIGXFSZ: return "SIGXFSZ";
    default: return nullptr;
    }
}

const char* signalCodeName(int signal, int code)
{
    // Trying the sender codes first hides nothing, since their values (0, negatives, 0x80) do not
    // occur in the signal tables, which run from 1 to 8. Code 2 with SIGSEGV misses here and
    // becomes SEGV_ACCERR.
    if (const char* sender = find(kSenderCodes, code))
        return sender;
    switch (signal) {
    case SIGSEGV: return find(kSegvCodes, code);
    case SIGBUS: return find(kBusCodes, code);
    case SIGFPE: return find(kFpeCodes, code);
    case SIGILL: return find(kIllCodes, code);
    case SIGTRAP: return find(kTrapCodes, code);
    // Signals without a table, such as SIGABRT, get a name only from a sender code.
    default: return nullptr;
    }
}

} // namespace nightjar
