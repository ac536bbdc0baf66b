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
    if (!folder.empty())
        m_path = m_fileSystem->makeTempFileName(folder.c_str(), kTemporaryPrefix, 0);
    if (m_path.empty())
        m_error = m_fileSystem->getLastError();
}

ReplacementFile::~ReplacementFile()
{
    if (!m_replaced && !m_path.empty())
        m_fileSystem->deleteFile(m_path.c_str());
}

bool ReplacementFile::write(const void* bytes, size_t length)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        m_fileSystem->openStream(m_path.c_str(), cpplib::OpenAccess::Write, cpplib::OpenShare::None,
                                 cpplib::OpenDisposition::TruncateExisting, cpplib::OpenOptions::None,
                                 cpplib::OpenOptions::None);
    if (!stream) {
        m_error = m_fileSystem->getLastError();
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    for (size_t left = length; left > 0;) {
        size_t done = 0;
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
    stream->close();
    return flushed;
}

bool ReplacementFile::replaceTarget()
{
    if (m_path.empty() || !m_fileSystem->moveFile(m_path.c_str(), m_target.c_str())) {
        m_error = m_fileSystem->getLastError();
        return false;
    }
    m_replaced = true;
    return true;
}
