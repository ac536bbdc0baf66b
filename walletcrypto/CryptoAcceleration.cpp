/*
 * Asks the processor once for its AES and SHA support and combines the answer with a process-wide
 * switch. The detected features never change afterwards, while the switch can be flipped at any
 * time and affects the next query.
 */
#include "walletcrypto/CryptoAcceleration.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct ProcessorFeatures {
    bool aes = false;
    bool sha = false;
};

ProcessorFeatures detectFeatures()
{
    ProcessorFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return features;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    // The AES flag counts only together with SSSE3 and SSE4.1. The second query overwrites ecx, so
    // both were saved first.
    features.aes = (ecx & (1u << 25)) && ssse3 && sse41;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        features.sha = (ebx & (1u << 29)) && ssse3 && sse41;
#endif
    return features;
}

const ProcessorFeatures& features()
{
    static const ProcessorFeatures detected = detectFeatures();
    return detected;
}

// Relaxed access suffices because the flag guards no other data.
std::atomic<bool> g_enabled{true};

} // namespace

bool CryptoAcceleration::processorHasAes() { return features().aes; }
bool CryptoAcceleration::processorHasSha() { return features().sha; }

bool CryptoAcceleration::aesInstructions() { return features().aes && g_enabled.load(std::memory_order_relaxed); }

bool CryptoAcceleration::shaInstructions() { return features().sha && g_enabled.load(std::memory_order_relaxed); }

void CryptoAcceleration::setEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
