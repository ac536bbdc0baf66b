#pragma once

// Chooses between the processor's AES and SHA instructions and the portable code. Both give the
// same bytes; the instructions are only faster.
class CryptoAcceleration {
public:
    // True when the processor has the instructions and they are not switched off.
    static bool aesInstructions();
    static bool shaInstructions();

    // Whether the processor has them at all.
    static bool processorHasAes();
    static bool processorHasSha();

    // Switched off, every operation runs the portable code; tests and benchmarks use this to
    // compare both paths on one machine.
    static void setEnabled(bool enabled);
};

#if defined(__x86_64__) || defined(__i386__)
#define KESTRIN_CRYPTO_X86 1
#endif
