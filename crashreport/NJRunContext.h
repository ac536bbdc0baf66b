#pragma once

#include "crashreport/NJRunContextRecord.h"

#include <QString>

// Once per process: reads the previous record, maps the file anew, fills the record, starts the
// half-second timer and observes the application's activation notifications.
void NJRunContextInit(const QString& path);
// True when the previous run was killed while in front, on this boot, with this executable.
bool NJRunContextWasKilled();
// Whether the application is active: a GUI application's state, true for a process without one.
bool NJIsApplicationActive();
void NJRunContextUpdateActive();
