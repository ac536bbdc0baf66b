#pragma once

#include "crashreport/capture/NightjarRunContextRecord.h"

#include <QString>

// Once per process: reads the previous record, maps the file anew, fills the record, starts the
// half-second timer and observes the application's activation notifications.
void NightjarRunContextInit(const QString& path);
// True when the previous run was killed while in front, on this boot, with this executable.
bool NightjarRunContextWasKilled();
// Whether the application is active: a GUI application's state, true for a process without one.
bool NightjarIsApplicationActive();
void NightjarRunContextUpdateActive();
