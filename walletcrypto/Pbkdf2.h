#pragma once
#include <cstdint>

constexpr uint32_t kPbkdf2Failed = 0xFFFFFFFFu;

// PBKDF2 with HMAC-SHA1 (RFC 8018). 0 on success; kPbkdf2Failed when the salt or the output is
// empty, the iteration count is 0, a buffer is missing or working memory cannot be had.
uint32_t pbkdf2HmacSha1(const uint8_t* password, uint32_t passwordLength, const uint8_t* salt, uint32_t saltLength,
                        uint8_t* output, uint32_t outputLength, uint32_t iterations);
