#pragma once
#include "base/CryptoSystem.h"

#include <cstdint>

// The platform's AES encryptor, when the platform offers one. Whether it does is asked of the
// platform's crypto system once and remembered for the process.
bool platformOffersAes();
// An encryptor for the 32-byte key, or null when the platform gives none.
cpplib::TCRefPtr<cpplib::Encryptor> createPlatformEncryptor(const uint8_t key[32]);
