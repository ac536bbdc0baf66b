#pragma once
#include "base/CRefCount.h"
#include "base/JobContext.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "synclocations/cloudcache/CloudFileService.h"

#include <cstdint>

namespace Sync {

// What the cloud caches' requests share: a completion called exactly once, never inside the call
// that started the request (a result ready while starting is posted to this thread's loop).
class CloudRequest : public cpplib::CRefCount {
public:
    using Args = cpplib::TCRefPtr<CloudResultArgs>;
    using Completion = cpprestlib::CompletionBlock<Args>;

    explicit CloudRequest(cpplib::TCRefPtr<Completion> completion) : m_completion(std::move(completion)) {}

    // Runs begin() with the starting flag set; false means nothing started and no completion
    // follows.
    bool startFromStarter()
    {
        cpplib::TCRefPtr<CloudRequest> self(this);
        m_starting = true;
        const bool started = begin();
        m_starting = false;
        return started;
    }

    bool deliver(Args result)
    {
        if (!m_completion)
            return false;
        if (m_starting) {
            m_pending = std::move(result);
            addRef();
            return cpprestlib::createJobContext(2)->postCall(&CloudRequest::deliverPending, this, 0);
        }
        cpplib::TCRefPtr<Completion> completion = std::move(m_completion);
        completion->invoke(std::move(result));
        return true;
    }

    bool fail(uint32_t code) { return deliver(Args(new CloudResultArgs(code))); }

protected:
    // The first step: the service's refresh of what it knows, else execute().
    virtual bool begin() = 0;

private:
    static void deliverPending(uint32_t, void* context)
    {
        auto* request = static_cast<CloudRequest*>(context);
        request->deliver(std::move(request->m_pending));
        request->release();
    }

    cpplib::TCRefPtr<Completion> m_completion;
    Args m_pending;
    bool m_starting = false;
};

} // namespace Sync
