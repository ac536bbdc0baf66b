#pragma once
#include "base/CryptoSystem.h"
#include "base/TCRefPtr.h"
#include "passgen/RandomSource.h"

#include <array>
#include <cstddef>

namespace passgen {

// Random words from the platform's crypto service (getrandom), fetched a block at a time.
// The block decides passwords, so it is wiped when the source ends.
class PlatformRandomSource : public RandomSource {
public:
    // The process platform's crypto service.
    PlatformRandomSource();
    explicit PlatformRandomSource(cpplib::TCRefPtr<cpplib::CryptoSystem> crypto);
    ~PlatformRandomSource() override;
    PlatformRandomSource(const PlatformRandomSource&) = delete;
    PlatformRandomSource& operator=(const PlatformRandomSource&) = delete;

    bool nextWord(uint32_t& word) override;

private:
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_crypto;
    std::array<uint32_t, 32> m_block{};
    size_t m_next = m_block.size();
};

} // namespace passgen
