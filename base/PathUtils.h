#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"

#include <cstdint>
#include <string>

// Wide paths with "/" as the only separator.

// Appends "/" unless the last "/" is already the last character (the buffer must have room).
wchar_t* ensureTrailingSlash(wchar_t* path);
void ensureTrailingSlash(std::wstring& path);

// Splits at the last "/": the folder part is the text before it but at least "/" (the whole path
// when there is no "/"), the name part the text after it (empty when there is no "/"). Both are
// new arrays the caller frees with delete[]; either output may be null.
void splitPath(const wchar_t* path, wchar_t** folder, wchar_t** name);

// The text after the last "/", or the whole path; points into the path.
const wchar_t* getFileNamePart(const wchar_t* path);

// Cuts at the last "." unless that dot is the first character; true when it cut.
bool removeExtension(wchar_t* name);

// Paths in buffers of 259 characters (258 and the terminator).
constexpr size_t kMaxShortPath = 258;
// Appends the extension, with a "." between unless the extension starts with one or the path is
// empty or ends with one. False, the path unchanged, when the result would exceed 258 characters.
bool appendExtension(wchar_t* path, const wchar_t* extension);
// Appends "/" to a text of 1 to 258 characters that does not end in one, then the name when the
// result stays within 258 characters; false, without the name, otherwise.
bool pathAppend(wchar_t* path, const wchar_t* name);

// mkdir with 0700 whatever the umask; the error is kept for getLastFileError.
bool createFolder(const wchar_t* path);
// stat succeeds; the error is kept for getLastFileError.
bool fileExists(const wchar_t* path);
// 0xFFFFFFFF when the path cannot be examined, otherwise 16 (every existing file or folder);
// the error is kept for getLastFileError.
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
constexpr uint32_t kFileAttributeExists = 16;
uint32_t getFileAttributes(const wchar_t* path);
// The errno of this thread's last createFolder, fileExists or getFileAttributes.
int64_t getLastFileError();

// The name or full path of a file or folder object.
std::wstring getItemName(const cpplib::TCRefPtr<cpplib::File>& file);
std::wstring getItemName(const cpplib::TCRefPtr<cpplib::Folder>& folder);
std::wstring getItemPath(const cpplib::TCRefPtr<cpplib::File>& file);
std::wstring getItemPath(const cpplib::TCRefPtr<cpplib::Folder>& folder);
