/*
 * Takes the process name from glibc's program_invocation_short_name, decoded as local 8-bit text.
 */
#include "crashreport/model/NightjarBundle.h"

#include <cerrno>

QString nightjarProcessName() { return QString::fromLocal8Bit(program_invocation_short_name); }
