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
