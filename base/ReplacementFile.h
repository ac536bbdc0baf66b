#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"

#include <string>

// A new file made by the file system as a temporary in the folder of the file it is to replace
// (under a name no one can guess, its owner's alone), written through the descriptor that made
// it, and renamed over that file only once it is complete: a failure never costs the file that
// was there, and nothing planted under the temporary's name is ever written to or renamed into
// place. A temporary file that is never renamed is deleted.
class ReplacementFile {
public:
    explicit ReplacementFile(const wchar_t* target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Null when no temporary file could be made.
    const cpplib::TCRefPtr<cpplib::File>& file() const { return m_file; }
    // The system's error number of the last failed step.
    int lastError() const { return m_error; }

    // Writes the whole content into the temporary file and forces it to the disk.
    bool write(const void* bytes, size_t length);
    // Renames the temporary file over the target, which keeps its mode.
    bool replaceTarget();

private:
    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    std::wstring m_target;
    cpplib::TCRefPtr<cpplib::File> m_file;
    bool m_replaced = false;
    int m_error = 0;
};
