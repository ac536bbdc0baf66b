#pragma once
#include "walletdb/blockfile/ResultCodes.h"

#include <exception>

// Carries an exception of a lister across the engine's walks, which know only result codes: the
// lister stops the walk, and its caller rethrows once the engine has returned.
class ListerFailure {
public:
    // Runs the lister's work; an exception is kept and the walk told to stop.
    template <class Work>
    [[nodiscard]] uint32_t guard(Work work)
    {
        try {
            return work();
        } catch (...) {
            m_exception = std::current_exception();
            return DBWallet::DDR_ENUMERATION_STOPPED;
        }
    }
    void rethrowIfAny() const
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
    }

private:
    std::exception_ptr m_exception;
};
