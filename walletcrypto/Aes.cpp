/*
 * Expands 256-bit keys and runs AES on single blocks or CBC runs. An expansion function fills a
 * schedule for one direction, and the block and CBC functions read the round count from its round
 * field before touching any data. They then use the processor's AES instructions where these are
 * built in and reported present, or else the table-driven code here. Both paths read the same
 * schedule layout, so a change to the key expansion must suit both.
 */
#include "walletcrypto/Aes.h"

#include "base/SecureWipe.h"
#include "walletcrypto/AesInstructions.h"
#include "walletcrypto/AesTables.h"
#include "walletcrypto/ByteOrder.h"

#include <cstring>

namespace {

const auto& kEnc = kAesTables.encrypt;
const auto& kDec = kAesTables.decrypt;
const auto& kSbox = kAesTables.sbox;
const auto& kInverseSbox = kAesTables.inverseSbox;

// Substitutes the four bytes of a word through the S-box, each staying in its place.
uint32_t subWord(uint32_t w)
{
    return uint32_t(kSbox[w & 0xff]) | uint32_t(kSbox[(w >> 8) & 0xff]) << 8 | uint32_t(kSbox[(w >> 16) & 0xff]) << 16 |
           uint32_t(kSbox[w >> 24]) << 24;
}

// Applies the inverse column mixing to a round key word. The S-box lookup cancels the inverse
// S-box inside the tables, leaving just the mixing.
uint32_t inverseMixColumn(uint32_t w)
{
    // The decryption tables start with the inverse S-box, so feed them S-box outputs.
    return kDec[0][kSbox[w & 0xff]] ^ kDec[1][kSbox[(w >> 8) & 0xff]] ^ kDec[2][kSbox[(w >> 16) & 0xff]] ^
           kDec[3][kSbox[w >> 24]];
}

// Turns the round field into a round count, 224 / 16 = 14 for a 256-bit key. Zero means the
// schedule is not usable, and callers must stop there.
int roundsOf(const AesKeySchedule& schedule)
{
    switch (schedule.roundField) {
    case 160: return 10;
    case 192: return 12;
    case 224: return 14;
    default: return 0;
    }
}

// Encrypts one block with 4 * (Rounds + 1) round key words. The input is fully loaded before the
// output is written, so both may be the same buffer, which the CBC code relies on.
template <int Rounds>
void encryptPortable(const uint32_t* rk, const uint8_t* input, uint8_t* output)
{
    uint32_t s[4], t[4];
    for (int c = 0; c < 4; ++c)
        s[c] = loadLittleEndian32(input + 4 * c) ^ rk[c];
    for (int round = 1; round < Rounds; ++round) {
        rk += 4;
        // Each lookup does substitution and column mixing for one byte. Taking byte n from column
        // c + n is the row shift: column 3 draws on columns 3, 0, 1 and 2. The results go to t
        // because later columns still need the old s.
        for (int c = 0; c < 4; ++c)
            t[c] = kEnc[0][s[c] & 0xff] ^ kEnc[1][(s[(c + 1) & 3] >> 8) & 0xff] ^
                   kEnc[2][(s[(c + 2) & 3] >> 16) & 0xff] ^ kEnc[3][s[(c + 3) & 3] >> 24] ^ rk[c];
        std::memcpy(s, t, sizeof s);
    }
    rk += 4;
    // The last round has no column mixing, so it uses the plain S-box instead of the tables.
    for (int c = 0; c < 4; ++c)
        t[c] = (uint32_t(kSbox[s[c] & 0xff]) | uint32_t(kSbox[(s[(c + 1) & 3] >> 8) & 0xff]) << 8 |
                uint32_t(kSbox[(s[(c + 2) & 3] >> 16) & 0xff]) << 16 | uint32_t(kSbox[s[(c + 3) & 3] >> 24]) << 24) ^
               rk[c];
    for (int c = 0; c < 4; ++c)
        storeLittleEndian32(output + 4 * c, t[c]);
}

// Mirrors encryptPortable with a schedule from aesExpandDecryptKey256; an encryption schedule
// would give wrong plaintext.
template <int Rounds>
void decryptPortable(const uint32_t* rk, const uint8_t* input, uint8_t* output)
{
    uint32_t s[4], t[4];
    for (int c = 0; c < 4; ++c)
        s[c] = loadLittleEndian32(input + 4 * c) ^ rk[c];
    for (int round = 1; round < Rounds; ++round) {
        rk += 4;
        // The inverse row shift goes the other way, so byte n comes from column c - n: column 0
        // draws on columns 0, 3, 2 and 1.
        for (int c = 0; c < 4; ++c)
            t[c] = kDec[0][s[c] & 0xff] ^ kDec[1][(s[(c + 3) & 3] >> 8) & 0xff] ^
                   kDec[2][(s[(c + 2) & 3] >> 16) & 0xff] ^ kDec[3][s[(c + 1) & 3] >> 24] ^ rk[c];
        std::memcpy(s, t, sizeof s);
    }
    rk += 4;
    for (int c = 0; c < 4; ++c)
        t[c] = (uint32_t(kInverseSbox[s[c] & 0xff]) | uint32_t(kInverseSbox[(s[(c + 3) & 3] >> 8) & 0xff]) << 8 |
                uint32_t(kInverseSbox[(s[(c + 2) & 3] >> 16) & 0xff]) << 16 |
                uint32_t(kInverseSbox[s[(c + 1) & 3] >> 24]) << 24) ^
               rk[c];
    for (int c = 0; c < 4; ++c)
        storeLittleEndian32(output + 4 * c, t[c]);
}

using BlockFunction = void (*)(const uint32_t*, const uint8_t*, uint8_t*);

// Any count other than 10 or 12 gets 14 rounds, so a count of 0 must be refused before this call.
BlockFunction portableEncryptFor(int rounds)
{
    return rounds == 10 ? encryptPortable<10> : rounds == 12 ? encryptPortable<12> : encryptPortable<14>;
}

BlockFunction portableDecryptFor(int rounds)
{
    return rounds == 10 ? decryptPortable<10> : rounds == 12 ? decryptPortable<12> : decryptPortable<14>;
}

void xorBlock(uint8_t* target, const uint8_t* other)
{
    for (int i = 0; i < kAesBlockSize; ++i)
        target[i] ^= other[i];
}

} // namespace

void aesExpandEncryptKey256(const uint8_t key[kAes256KeySize], AesKeySchedule& schedule)
{
    // One constant for each multiple of 8 from 8 to 56, so i / 8 - 1 runs from 0 to 6.
    static constexpr uint8_t kRoundConstants[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
    uint32_t* w = schedule.roundKeys;
    for (int i = 0; i < 8; ++i)
        w[i] = loadLittleEndian32(key + 4 * i);
    // Fourteen rounds plus the initial key addition need 15 round keys of 4 words, hence 60 words.
    for (int i = 8; i < 60; ++i) {
        uint32_t temp = w[i - 1];
        // The words are little-endian, so the standard's byte rotation is a right rotation by 8
        // and the round constant falls on the lowest byte.
        if (i % 8 == 0)
            temp = subWord(rotateRight32(temp, 8)) ^ kRoundConstants[i / 8 - 1];
        else if (i % 8 == 4)
            temp = subWord(temp);
        w[i] = w[i - 8] ^ temp;
    }
    schedule.roundField = kAes256RoundField;
}

void aesExpandDecryptKey256(const uint8_t key[kAes256KeySize], AesKeySchedule& schedule)
{
    AesKeySchedule forward;
    aesExpandEncryptKey256(key, forward);
    constexpr int rounds = 14;
    // Reverses the order of the round keys: round 0 takes words 56 to 59 and round 14 takes words
    // 0 to 3. The 13 between go through the inverse column mixing, because decryption adds them
    // after mixing the state; the outer two meet no mixing and are copied.
    for (int round = 0; round <= rounds; ++round) {
        const uint32_t* source = forward.roundKeys + 4 * (rounds - round);
        uint32_t* target = schedule.roundKeys + 4 * round;
        for (int c = 0; c < 4; ++c)
            target[c] = (round == 0 || round == rounds) ? source[c] : inverseMixColumn(source[c]);
    }
    schedule.roundField = kAes256RoundField;
    // The forward schedule begins with the key itself, so it must not stay on the stack.
    cpplib::secureWipe(&forward, sizeof forward);
}

int aesEncryptBlock(const uint8_t input[kAesBlockSize], uint8_t output[kAesBlockSize], const AesKeySchedule& schedule)
{
    const int rounds = roundsOf(schedule);
    if (!rounds)
        return 1;
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::aesInstructions()) {
        aesEncryptBlockWithInstructions(schedule.roundKeys, rounds, input, output);
        return 0;
    }
#endif
    portableEncryptFor(rounds)(schedule.roundKeys, input, output);
    return 0;
}

int aesDecryptBlock(const uint8_t input[kAesBlockSize], uint8_t output[kAesBlockSize], const AesKeySchedule& schedule)
{
    const int rounds = roundsOf(schedule);
    if (!rounds)
        return 1;
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::aesInstructions()) {
        aesDecryptBlockWithInstructions(schedule.roundKeys, rounds, input, output);
        return 0;
    }
#endif
    portableDecryptFor(rounds)(schedule.roundKeys, input, output);
    return 0;
}

bool aesCbcEncryptBlocks(const AesKeySchedule& schedule, uint8_t chain[kAesBlockSize], const uint8_t* input,
                         uint8_t* output, size_t blocks)
{
    const int rounds = roundsOf(schedule);
    if (!rounds)
        return false;
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::aesInstructions()) {
        aesCbcEncryptWithInstructions(schedule.roundKeys, rounds, chain, input, output, blocks);
        return true;
    }
#endif
    const BlockFunction encrypt = portableEncryptFor(rounds);
    for (size_t i = 0; i < blocks; ++i, input += kAesBlockSize, output += kAesBlockSize) {
        // The chain block doubles as the working block: it takes in the plaintext, is encrypted in
        // place and is then the chaining value for the next block. The input is read before the
        // output is written, which allows one buffer for both.
        xorBlock(chain, input);
        encrypt(schedule.roundKeys, chain, chain);
        std::memcpy(output, chain, kAesBlockSize);
    }
    return true;
}

bool aesCbcDecryptBlocks(const AesKeySchedule& schedule, uint8_t chain[kAesBlockSize], const uint8_t* input,
                         uint8_t* output, size_t blocks)
{
    const int rounds = roundsOf(schedule);
    if (!rounds)
        return false;
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::aesInstructions()) {
        aesCbcDecryptWithInstructions(schedule.roundKeys, rounds, chain, input, output, blocks);
        return true;
    }
#endif
    const BlockFunction decrypt = portableDecryptFor(rounds);
    uint8_t cipherBlock[kAesBlockSize];
    for (size_t i = 0; i < blocks; ++i, input += kAesBlockSize, output += kAesBlockSize) {
        std::memcpy(cipherBlock, input, kAesBlockSize); // read before the output may overwrite it
        decrypt(schedule.roundKeys, cipherBlock, output);
        // The decrypted block is XORed with the previous ciphertext block, so the chain may move
        // on only after this.
        xorBlock(output, chain);
        std::memcpy(chain, cipherBlock, kAesBlockSize);
    }
    return true;
}
