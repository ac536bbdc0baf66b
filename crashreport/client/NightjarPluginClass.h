#pragma once
#include "crashreport/model/NightjarPlugin.h"

#include <memory>

// A new plug-in of the named class when a library of the process (the program or one it loaded
// with global symbols) has that class: it exports a C function of the class's name that makes an
// instance the caller then owns. Null when none does.
std::shared_ptr<NightjarPlugin> nightjarPluginOfClass(const char* className);
