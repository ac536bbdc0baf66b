/*
 * Creates a uniquely named folder, hands out paths inside it as narrow, wide and Qt strings, and
 * deletes the tree on destruction. The constructor resolves the path once into m_path, and the
 * other methods derive theirs from it. Asking for a file's path creates nothing. Destruction first
 * gives the owner's permissions back and then removes, taking file system errors as error codes
 * rather than exceptions.
 */
#include "base/testing/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::filesystem::path temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp && *tmp ? tmp : "/tmp";
}

// remove_all cannot enter a folder without write permission.
void makeWritable(const std::filesystem::path& folder)
{
    using std::filesystem::perms;
    std::error_code ignored;
    // The top folder comes first, since the iterator below could not list it without read and
    // search permission.
    std::filesystem::permissions(folder, perms::owner_all, std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, and so does permissions: without the link check a link would
        // change a folder outside the tree. A subfolder gets its permissions before the increment
        // descends into it.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), perms::owner_all, std::filesystem::perm_options::add, ignored);
    }
}

} // namespace

ScratchFolder::ScratchFolder() : ScratchFolder(temporaryFolder()) {}

ScratchFolder::ScratchFolder(const std::filesystem::path& parent)
{
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real name.
    std::string pattern = (parent / "scratch-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder under " + parent.string());
    m_path = std::filesystem::canonical(pattern);
}

ScratchFolder::~ScratchFolder()
{
    makeWritable(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::wstring ScratchFolder::widePath() const
{
    const std::string path = m_path.string();
    return std::wstring(path.begin(), path.end());
}

std::wstring ScratchFolder::file(const char* name) const
{
    const std::string path = (m_path / name).string();
    return std::wstring(path.begin(), path.end());
}

std::wstring ScratchFolder::file(const wchar_t* name) const { return widePath() + L"/" + name; }

QString ScratchFolder::qtPath() const { return QString::fromStdString(m_path.string()); }

QString ScratchFolder::filePath(const QString& name) const { return qtPath() + QLatin1Char('/') + name; }

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        found.push_back(entry.path().filename().string());
    // The directory iterator has no fixed order; sorting lets a test compare with a literal list.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<uint8_t> bytesOf(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
