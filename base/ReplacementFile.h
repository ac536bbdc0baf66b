#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"

#include <string>

// A new file made under a temporary name in the folder of the file it is to replace, and renamed
// over that file only once it is complete: a failure never costs the file that was there. A
// temporary file that is never renamed is deleted.
class ReplacementFile {
public:
    // Reserves the temporary name: an empty file is left there.
    explicit ReplacementFile(const wchar_t* target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Empty when no temporary name could be had.
    const std::wstring& path() const { return m_path; }
    // The system's error number of the last failed step.
    int lastError() const { return m_error; }

    // Writes the whole content into the temporary file and forces it to the disk.
    bool write(const void* bytes, size_t length);
    // Renames the temporary file over the target.
    bool replaceTarget();

private:
    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    std::wstring m_target;
    std::wstring m_path;
    bool m_replaced = false;
    int m_error = 0;
};
