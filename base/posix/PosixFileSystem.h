#pragma once
#include "base/FileSystem.h"

#include <atomic>
#include <string>
#include <sys/stat.h>

namespace platformlibposix {

// Files and folders through POSIX calls. Paths go to the system as UTF-8 of at most 1023 bytes;
// a longer path is refused with ENAMETOOLONG. Every operation that makes a system call keeps
// its errno (0 after success) for getLastError.
class PosixFileSystem : public cpplib::FileSystem {
public:
    // A disposition outside the named ones opens an existing file; CreateAlways never goes through
    // a link. New files are the owner's alone (0600), new folders too (0700); the folder of every
    // file made, moved or copied is synced.
    cpplib::TCRefPtr<cpplib::FileStream> openStream(const wchar_t* path, cpplib::OpenAccess access,
                                                    cpplib::OpenShare share, cpplib::OpenDisposition disposition,
                                                    cpplib::OpenOptions option1, cpplib::OpenOptions option2) override;
    cpplib::TCRefPtr<cpplib::FileStream> openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file,
                                                           cpplib::OpenAccess access, cpplib::OpenShare share,
                                                           cpplib::OpenDisposition disposition,
                                                           cpplib::OpenOptions option1,
                                                           cpplib::OpenOptions option2) override;
    cpplib::OpenOptions getOpenOption(int which) override;
    cpplib::TCRefPtr<cpplib::File> makeFile(const wchar_t* path) override;
    cpplib::TCRefPtr<cpplib::Folder> makeFolder(const wchar_t* path) override;
    bool copyFileObject(const cpplib::TCRefPtr<cpplib::File>& source, const cpplib::TCRefPtr<cpplib::File>& target,
                        bool overwrite) override;
    bool moveFileObject(const cpplib::TCRefPtr<cpplib::File>& source,
                        const cpplib::TCRefPtr<cpplib::File>& target) override;
    bool deleteFileObject(const cpplib::TCRefPtr<cpplib::File>& file) override;
    cpplib::TCRefPtr<cpplib::Folder> getTempFolder() override;
    // With counter 0 a new temporary file (PosixTemporaryFile), held open with its folder: streams
    // on it, copies into it, its move over a file and its deletion go through what was made, never
    // through what a name may stand for later.
    cpplib::TCRefPtr<cpplib::File> makeTempFile(const cpplib::TCRefPtr<cpplib::Folder>& folder, const wchar_t* prefix,
                                                int counter) override;
    bool copyFile(const wchar_t* fromPath, const wchar_t* toPath, bool overwrite) override;
    bool moveFile(const wchar_t* fromPath, const wchar_t* toPath) override;
    bool deleteFile(const wchar_t* path) override;
    bool fileExists(const wchar_t* path) override;
    bool createDirectory(const wchar_t* path) override;
    bool createDirectoryPath(const wchar_t* path) override;
    bool removeDirectory(const wchar_t* path) override;
    bool isDirectory(const wchar_t* path) override;
    bool isReadOnly(const wchar_t* path) override;
    bool setReadOnly(const wchar_t* path, bool readOnly) override;
    bool getModificationTime(const wchar_t* path, uint64_t& time) override;
    bool getStatusChangeTime(const wchar_t* path, uint64_t& time) override;
    bool getAccessTime(const wchar_t* path, uint64_t& time) override;
    bool getTempFolderPath(uint32_t size, wchar_t* buffer) override;
    bool makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter, wchar_t* result) override;
    bool getFullPath(const wchar_t* path, wchar_t* buffer, int size) override;
    wchar_t* ensureTrailingSlash(wchar_t* path) override;
    void ensureTrailingSlash(std::wstring& path) override;
    wchar_t* appendPath(wchar_t* path, const wchar_t* component) override;
    const wchar_t* fileNamePart(const wchar_t* path) override;
    std::wstring parentFolderPath(const wchar_t* path) override;
    std::wstring getTempFolderPath() override;
    std::wstring makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter) override;
    std::wstring getFullPath(const wchar_t* path) override;
    void appendPath(std::wstring& path, const wchar_t* component) override;
    int64_t getFileSize(cpplib::TCRefPtr<cpplib::File> file) override;
    std::wstring readTextFile(const wchar_t* path) override;
    size_t writeTextFile(const wchar_t* path, const wchar_t* text, size_t length) override;
    int getLastError() override { return m_lastError; }
    std::wstring getErrorText(int error) override;
    bool isErrorOfKind(int error, cpplib::FileErrorKind kind) override;

    // The result buffer of makeTempFileName holds this many characters.
    static constexpr int kTempNameSize = 260;

    // Replaces the random part of temporary names (null: random again). Only for tests, which
    // plant links under every name the service could choose.
    static void replaceTemporaryNamePart(std::string (*namePart)());
    // Makes temporary files named from the start, as on a file system without anonymous files.
    // Only for tests of that case.
    static void useNamedTemporariesOnly(bool namedOnly);

private:
    // Converts the path and runs `call` on its UTF-8 form, keeping errno; false when the path is
    // refused or the call returns non-zero.
    template <class Call>
    bool onPath(const wchar_t* path, Call call);
    bool statTime(const wchar_t* path, uint64_t& time, int64_t (*seconds)(const struct stat&));
    static std::wstring pathOf(const cpplib::TCRefPtr<cpplib::File>& file);

    // Shared by every thread that uses the service, so meaningful right after a failed call only.
    std::atomic<int> m_lastError{0};
};

} // namespace platformlibposix
