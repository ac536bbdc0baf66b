#pragma once
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"

namespace resttesting {

// A completion block of a cloud client that counts its calls and keeps the last arguments.
template <class Args>
class RecordingCompletion : public cpprestlib::CompletionBlock<cpplib::TCRefPtr<Args>> {
public:
    void invoke(cpplib::TCRefPtr<Args> args) override
    {
        ++calls;
        last = std::move(args);
    }

    int calls = 0;
    cpplib::TCRefPtr<Args> last;
};

} // namespace resttesting
