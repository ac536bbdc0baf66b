#pragma once

#include "crashreport/capture/CrashContext.h"

namespace nightjar {

// The crash-time flow shared by every guard. Everything here is safe in a signal handler.

// The one begin-handling guard: the first crashing thread wins; a crash of the handling thread
// itself is a crash inside the handler (recrash); any other thread waits until the first crash
// is marked handled and is then refused, so that its crash goes on to the system.
bool beginHandlingCrash(ThreadId offendingThread);
void markCrashHandled();

// Lists the threads with their run states into the guard context and stops all but the calling
// one; once per crash until resumed.
void suspendThreadsForCrash(GuardContext* guard);
void resumeThreadsForCrash(GuardContext* guard);

// What every guard does with a crash it has begun handling and described in the guard context:
// holding the loader's lock (taken before any thread is stopped), stops the other threads, runs
// the on-crash handler, uninstalls the guards given and lets the threads go on; then marks the
// crash handled. A timer bounds every wait: where the handler makes no progress for a while, what
// was gathered is written (without the unwind tables, whose walks take the loader's lock) and the
// process ends by the crash's signal (SIGABRT for an exception).
void handleCrash(GuardContext* guard, uint32_t guardsToUninstall);

// The on-crash handler: brings the durations up to date, records that this launch crashed,
// writes the crash-state file, then the standard report (or, for a crash inside the handler,
// the minimal one); a standard report that could not be kept is recorded in the crash-state file.
void onCrash(CrashContext* context);

// The crash-state file: {"version":1,"crashedLastLaunch":<crashed this launch>}, and
// "reportError":<errno> when this launch's crash report could not be written; rewritten in place
// through a 256-byte buffer. The path is set once at install (run time).
void setCrashStatePath(const char* path);
const char* crashStatePath();
// 0, or the errno of a failed open (negative), or the encoder's error.
int writeCrashStateFile();
// Run time, at install: gives the crash-state file the blocks of the largest content it is
// written with, so that rewriting it in place at crash time needs none. 0, or the errno; the file
// is then left empty, which tells the next start that this run's state was not kept.
int reserveCrashStateFile();

// The guard table: Mach exception (1), signal (2), C++ exception (4), NSException (8).
uint32_t installGuards(uint32_t mask);
void uninstallGuards(uint32_t mask);

// Each guard; Linux has neither Mach exception ports nor NSExceptions, so those two always
// refuse to install.
bool installMachExceptionGuard(GuardContext* guard);
void uninstallMachExceptionGuard();
bool installSignalGuard(GuardContext* guard);
void uninstallSignalGuard();
bool installCppExceptionGuard(GuardContext* guard);
void uninstallCppExceptionGuard();
bool installNSExceptionGuard(GuardContext* guard);
void uninstallNSExceptionGuard();

// The return addresses the last throw recorded (at most 30) and their count.
int recordedThrowStack(const uintptr_t** addresses);

} // namespace nightjar
