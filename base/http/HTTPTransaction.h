#pragma once
#include "base/CRefCount.h"

namespace cpprestlib {

// One request handed back by a client, not yet running until started.
class HTTPTransaction : public cpplib::CRefCount {
public:
    // True when the request is now running.
    virtual bool start() = 0;
    // True when the request is being cancelled or has already completed. A cancelled request
    // still completes once, with status 0.
    virtual bool cancel() = 0;
    virtual bool isRunning() = 0;
    virtual bool isCompleted() = 0;
};

} // namespace cpprestlib
