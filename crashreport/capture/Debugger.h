#pragma once

namespace nightjar {

// True while a tracer (a debugger, strace) is attached to this process: TracerPid of its status.
bool isDebuggerAttached();

} // namespace nightjar
