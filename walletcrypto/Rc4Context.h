#pragma once
#include <cstddef>
#include <cstdint>

// The RC4 stream cipher of the older encryption types. Encryption and decryption are the same
// operation. Wipes its permutation when destroyed.
class Rc4Context {
public:
    Rc4Context() = default;
    ~Rc4Context() { clear(); }
    Rc4Context(const Rc4Context&) = delete;
    Rc4Context& operator=(const Rc4Context&) = delete;

    // The key schedule; the stream starts again from its beginning.
    void setKey(const uint8_t* key, size_t keyLength);
    // XORs `length` bytes with the next key-stream bytes; input and output may be the same buffer.
    void crypt(const uint8_t* input, uint8_t* output, size_t length);
    void clear();

private:
    uint8_t m_permutation[256] = {};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
};
