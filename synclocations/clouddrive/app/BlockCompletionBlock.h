#pragma once
#include "base/http/CompletionBlock.h"

#include <functional>

// A completion object of the core caches that calls a function with the result arguments.
template <class Args>
class BlockCompletionBlock : public cpprestlib::CompletionBlock<Args> {
public:
    explicit BlockCompletionBlock(std::function<void(Args)> block) : m_block(std::move(block)) {}
    void invoke(Args args) override
    {
        if (m_block)
            m_block(std::move(args));
    }

private:
    std::function<void(Args)> m_block;
};
