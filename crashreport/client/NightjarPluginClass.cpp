/*
 * Looks up a factory function by symbol name at run time and wraps its instance.
 */
#include "crashreport/client/NightjarPluginClass.h"

#include <dlfcn.h>

std::shared_ptr<NightjarPlugin> nightjarPluginOfClass(const char* className)
{
    using Maker = NightjarPlugin* (*)();
    const auto make = reinterpret_cast<Maker>(dlsym(RTLD_DEFAULT, className));
    return make ? std::shared_ptr<NightjarPlugin>(make()) : nullptr;
}
