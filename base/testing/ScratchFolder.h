#pragma once
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A private folder for the files of one test, removed with everything in it at the end (folders
// a test made read-only too). The one way tests make temporary folders.
class ScratchFolder {
public:
    // Under the test's temporary folder ($TMPDIR, else /tmp).
    ScratchFolder();
    // Under another parent, for a test that needs a second file system.
    explicit ScratchFolder(const std::filesystem::path& parent);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // With every symbolic link resolved, so that paths the system answers compare equal.
    const std::filesystem::path& path() const { return m_path; }
    std::wstring widePath() const;
    // The wide path of a file in the folder.
    std::wstring file(const char* name) const;
    std::wstring file(const wchar_t* name) const;
    // The same for Qt callers, in the manner of QTemporaryDir.
    QString qtPath() const;
    QString filePath(const QString& name) const;
    // The names of the folder's entries, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path m_path;
};

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> bytesOf(const std::wstring& path);
