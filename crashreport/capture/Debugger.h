#pragma once

namespace talon {

// True while a tracer (a debugger, strace) is attached to this process: TracerPid of its status.
bool isDebuggerAttached();

} // namespace talon
