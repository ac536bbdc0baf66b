#pragma once

#include <cstddef>

namespace nightjar {

// Room for one crash report, taken when the engine is installed, so that a crash on a full disk
// is still kept: the report is written into a file whose blocks are already allocated. The file
// ("ReportSpace-<crash ID>.reserve" in the reports folder) stays locked while the process runs;
// an unlocked one is the leftover of an ended process and is removed at the next install.

constexpr size_t kReportSpaceBytes = 128 * 1024;

// Run time, at install: removes the leftovers of ended processes and reserves this process's room
// at reservePath, no more than the file-size limit allows. 0, or the errno of the step that failed.
// Where the room could not be had the file is still held, empty, when it could be made (the report
// is written into it as far as the disk allows); where not even that, the report is created when
// it is written.
int reserveReportSpace(const char* directory, const char* reservePath);

// Crash time: the file to write the report at path into, at its start: the reserved room, renamed
// to path, or else a new file. Never replaces an existing report. -1 with *error set when there
// is none.
int openReportFile(const char* path, int* error);

// Crash time: cuts the report's file to what was written, and closes it.
void finishReportFile(int fd);

} // namespace nightjar
