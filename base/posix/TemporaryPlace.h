#pragma once
#include "base/posix/Descriptor.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace platformlibposix {

// The folder a temporary file is made for, held open: every later step happens in that folder,
// whatever its path names by then. Temporaries get their names in the folder itself when no other
// user can change its entries. In a folder others may write to (not sticky, or another user's),
// they get them in a private sub-folder made for the purpose, where no one else can swap a name
// for a link; a name is never looked up again through a path.
class TemporaryPlace {
public:
    // Null with errno set when the folder cannot be opened.
    static std::unique_ptr<TemporaryPlace> open(const std::string& folder, const std::string& prefix);
    // Removes the private sub-folder when it is still the one made and empty.
    ~TemporaryPlace();

    int folder() const { return m_folder.get(); }
    const std::string& folderPath() const { return m_folderPath; }
    // The folder of the temporaries' names, made when first asked for; -1 with errno set.
    int names();
    // The path of a name in that folder, for display.
    std::string pathOf(const std::string& name) const;

private:
    TemporaryPlace(Descriptor folder, std::string folderPath, std::string prefix, bool shared);
    bool makePrivateFolder();

    Descriptor m_folder;
    std::string m_folderPath;
    std::string m_prefix;
    bool m_shared;
    Descriptor m_private;
    std::string m_privateName;
    struct stat m_privateStatus = {};
};

// Whether users other than this one (and root) can rename or remove the folder's entries.
bool othersCanChangeEntries(const struct stat& folder);
// Opens a folder to act inside it; -1 with errno set.
int openFolder(const std::string& path);

} // namespace platformlibposix
