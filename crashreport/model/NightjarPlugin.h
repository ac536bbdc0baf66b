#pragma once

class NightjarClient;

// An object that the client hands itself to once, at start (the configuration's plug-ins).
class NightjarPlugin {
public:
    virtual ~NightjarPlugin() = default;
    virtual void load(NightjarClient& client) = 0;
};
