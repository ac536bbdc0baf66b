#pragma once
#include "base/FileSystem.h"
#include "base/testing/MemoryFileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cloudwallettest {

using Bytes = std::vector<uint8_t>;

// Bytes from hexadecimal digits; spaces are ignored.
Bytes hexBytes(const std::string& digits);

// Streams over memory files, for the format's readers and writers.
class MemoryFiles {
public:
    cpplib::TCRefPtr<cpplib::FileStream> reading(const Bytes& bytes);
    cpplib::TCRefPtr<cpplib::FileStream> writing();
    // What the last stream from writing() holds.
    Bytes written();
    kestrintesting::FaultPlan& writeFaults();

private:
    cpplib::TCRefPtr<kestrintesting::MemoryFileSystem> m_fs = new kestrintesting::MemoryFileSystem;
    int m_count = 0;
    std::wstring m_lastWritten;
};

} // namespace cloudwallettest

namespace cloudwallettest {

// The tags of the sections in `bytes`, in order, each section skipped whole.
std::vector<std::string> sectionTags(const Bytes& bytes);

// The independent oracles: OpenSSL's PBKDF2-HMAC-SHA1 and AES-256-CBC with a zero IV.
Bytes opensslPbkdf2(const Bytes& password, const Bytes& salt, uint32_t iterations, size_t length);
Bytes opensslAesCbc(bool encrypt, const uint8_t key[32], const Bytes& input, const Bytes& iv = Bytes(16, 0));

} // namespace cloudwallettest

namespace cloudwallettest {

// The random bytes the process platform of these tests hands out: the system's (the default),
// none at all, or the given bytes over and over.
void useSystemRandomBytes();
void failRandomBytes();
void scriptRandomBytes(const Bytes& bytes);

} // namespace cloudwallettest
