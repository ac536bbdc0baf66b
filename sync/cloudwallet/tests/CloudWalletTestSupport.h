#pragma once
#include "base/FileSystem.h"
#include "base/testing/MemoryFileSystem.h"

#include <cerrno>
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

// A stream that passes every call on; tests override the calls they break.
class ForwardingStream : public cpplib::FileStream {
public:
    explicit ForwardingStream(cpplib::TCRefPtr<cpplib::FileStream> inner) : m_inner(std::move(inner)) {}
    bool read(void* b, size_t l, size_t& d) override { return m_inner->read(b, l, d); }
    bool write(const void* b, size_t l, size_t& d) override { return m_inner->write(b, l, d); }
    int64_t seek(int64_t o) override { return m_inner->seek(o); }
    bool isAtEnd() override { return m_inner->isAtEnd(); }
    int64_t getSize() override { return m_inner->getSize(); }
    bool setSize(int64_t l) override { return m_inner->setSize(l); }
    bool getModificationTime(uint64_t& t) override { return m_inner->getModificationTime(t); }
    bool getStatusChangeTime(uint64_t& t) override { return m_inner->getStatusChangeTime(t); }
    bool getAccessTime(uint64_t& t) override { return m_inner->getAccessTime(t); }
    bool setTimes(const uint64_t& t) override { return m_inner->setTimes(t); }
    bool lock() override { return m_inner->lock(); }
    bool lockShared() override { return m_inner->lockShared(); }
    bool unlock() override { return m_inner->unlock(); }
    bool flush() override { return m_inner->flush(); }
    void close() override { m_inner->close(); }
    int getLastError() override { return m_inner->getLastError(); }

protected:
    cpplib::TCRefPtr<cpplib::FileStream> m_inner;
};

// A stream whose reads fail with EIO once `failAfter` bytes have been read, as a failing disk's.
class ReadFailingStream : public ForwardingStream {
public:
    ReadFailingStream(cpplib::TCRefPtr<cpplib::FileStream> inner, size_t failAfter);
    bool read(void* buffer, size_t length, size_t& done) override;
    int getLastError() override { return m_failed ? EIO : m_inner->getLastError(); }

private:
    size_t m_left;
    bool m_failed = false;
};

// Bytes of a fixed random sequence, and text that compresses as a wallet's clear parts would.
Bytes randomBytes(size_t n, uint32_t seed);
Bytes wordText(size_t n, uint32_t seed);

// zlib's inflate over one whole stream (its header and Adler-32 checked, nothing after it).
Bytes inflateAll(const Bytes& compressed);

// While it lives, the zlib streams that deflate chunks get `allowed` allocations, then none.
class ZlibAllocationLimit {
public:
    explicit ZlibAllocationLimit(int allowed);
    ~ZlibAllocationLimit();
    ZlibAllocationLimit(const ZlibAllocationLimit&) = delete;
    ZlibAllocationLimit& operator=(const ZlibAllocationLimit&) = delete;
};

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
