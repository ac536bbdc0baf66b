#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A private folder for the files of one test under the test's temporary folder, removed with
// everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::wstring widePath() const;
    // The wide path of a file in the folder.
    std::wstring file(const char* name) const;
    std::wstring file(const wchar_t* name) const;
    // The names of the folder's entries, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path m_path;
};

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> bytesOf(const std::wstring& path);
