/*
 * Replaces a file in three steps: the constructor makes a temporary beside the target, write()
 * fills it, and replaceTarget() renames it into place. A failed step leaves its error number in
 * m_error, and m_replaced tells the destructor whether a temporary is still there to delete. Check
 * the result of write() before calling replaceTarget(), which does not look at whether the content
 * was written.
 */
#include "base/ReplacementFile.h"

#include "base/PlatformFactory.h"

namespace {

// The prefix of the engine's temporary files.
constexpr const wchar_t* kTemporaryPrefix = L"WLT";

} // namespace

ReplacementFile::ReplacementFile(const wchar_t* target)
    : m_fileSystem(GetPlatform()->getFileSystem()), m_target(target ? target : L"")
{
    const std::wstring folder = m_fileSystem->parentFolderPath(m_target.c_str());
    cpplib::TCRefPtr<cpplib::Folder> folderObject = folder.empty() ? nullptr : m_fileSystem->makeFolder(folder.c_str());
    if (folderObject)
        m_file = m_fileSystem->makeTempFile(folderObject, kTemporaryPrefix, 0);
    if (!m_file)
        m_error = m_fileSystem->getLastError();
}

ReplacementFile::~ReplacementFile()
{
    if (!m_replaced && m_file && m_file->exists())
        m_fileSystem->deleteFileObject(m_file);
}

bool ReplacementFile::write(const void* bytes, size_t length)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        m_file ? m_fileSystem->openStreamForFile(m_file, cpplib::OpenAccess::Write, cpplib::OpenShare::None,
                                                 cpplib::OpenDisposition::TruncateExisting, cpplib::OpenOptions::None,
                                                 cpplib::OpenOptions::None)
               : nullptr;
    if (!stream) {
        m_error = m_fileSystem->getLastError();
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    for (size_t left = length; left > 0;) {
        size_t done = 0;
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        // Success with zero bytes counts as a failure, since the loop would otherwise never end.
        if (!stream->write(next, left, done) || done == 0) {
            m_error = stream->getLastError();
            return false;
        }
        next += done;
        left -= done;
    }
    const bool flushed = stream->flush();
    if (!flushed)
        m_error = stream->getLastError();
    // Reached after a failed flush too, once its error has been read.
    stream->close();
    return flushed;
}

bool ReplacementFile::replaceTarget()
{
    cpplib::TCRefPtr<cpplib::File> target = m_fileSystem->makeFile(m_target.c_str());
    if (!m_file || !target || !m_fileSystem->moveFileObject(m_file, target)) {
        m_error = m_fileSystem->getLastError();
        return false;
    }
    m_replaced = true;
    return true;
}
