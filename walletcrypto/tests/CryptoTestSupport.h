#pragma once
#include "walletcrypto/CryptoAcceleration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string toHex(const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

inline std::string toHex(const Bytes& bytes) { return toHex(bytes.data(), bytes.size()); }

inline Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Runs a test once on the processor's AES and SHA instructions and once on the portable code.
// Where the processor lacks the instructions both runs take the portable code.
class BothPaths : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { CryptoAcceleration::setEnabled(GetParam()); }
    void TearDown() override { CryptoAcceleration::setEnabled(true); }
};

inline std::string pathName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "Instructions" : "Portable";
}

#define INSTANTIATE_BOTH_PATHS(Suite) INSTANTIATE_TEST_SUITE_P(, Suite, testing::Bool(), pathName)
