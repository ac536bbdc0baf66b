// A library that has the React Native plug-in class, for the start-up's plug-in step: crash_probe
// loads it as a host program would, and the step finds the class by its name.
#include "crashreport/model/NightjarPlugin.h"

namespace {

const NightjarClient* gLoadedWith = nullptr;
int gLoads = 0;

class ReactNativePluginStandIn : public NightjarPlugin {
public:
    void load(NightjarClient& client) override
    {
        gLoadedWith = &client;
        ++gLoads;
    }
};

} // namespace

extern "C" NightjarPlugin* NightjarReactNativePlugin() { return new ReactNativePluginStandIn; }

// What the plug-in was handed: the client of its one load, and how many loads there were.
extern "C" const void* crashreportTestPluginLoadedWith() { return gLoadedWith; }
extern "C" int crashreportTestPluginLoads() { return gLoads; }
