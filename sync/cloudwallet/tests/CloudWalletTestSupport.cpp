#include "CloudWalletTestSupport.h"

#include <cctype>

namespace cloudwallettest {

Bytes hexBytes(const std::string& digits)
{
    Bytes bytes;
    std::string pair;
    for (char c : digits) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        pair += c;
        if (pair.size() == 2) {
            bytes.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

cpplib::TCRefPtr<cpplib::FileStream> MemoryFiles::reading(const Bytes& bytes)
{
    const std::wstring path = L"/in" + std::to_wstring(++m_count);
    m_fs->setContent(path, bytes);
    return m_fs->openStream(path.c_str(), cpplib::OpenAccess::Read, cpplib::OpenShare::None,
                            cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                            cpplib::OpenOptions::None);
}

cpplib::TCRefPtr<cpplib::FileStream> MemoryFiles::writing()
{
    m_lastWritten = L"/out" + std::to_wstring(++m_count);
    m_fs->setContent(m_lastWritten, {});
    return m_fs->openStream(m_lastWritten.c_str(), cpplib::OpenAccess::ReadWrite, cpplib::OpenShare::None,
                            cpplib::OpenDisposition::CreateAlways, cpplib::OpenOptions::None,
                            cpplib::OpenOptions::None);
}

Bytes MemoryFiles::written() { return m_fs->content(m_lastWritten); }

kestrintesting::FaultPlan& MemoryFiles::writeFaults() { return m_fs->file(m_lastWritten)->faults; }

} // namespace cloudwallettest
