#pragma once
#include "base/posix/PosixFile.h"

#include <string>

namespace platformlibposix {

// A temporary file made by the file service, together with the descriptor that made it. Every
// stream on it is a copy of that descriptor, so nothing swapped in under its name later (a link
// into another user's folder, say) is ever written to. The descriptor closes with the object.
//
// Where the file system allows it the file is anonymous (O_TMPFILE): it has no name until it is
// put in place, so a process killed while writing it leaves nothing behind. Its path is then the
// name it will be given. Elsewhere the file is made under a name no one could guess and stays
// until it is renamed or removed.
class PosixTemporaryFile : public PosixFile {
public:
    // Takes `fd`. Named: the descriptor created `path`. Anonymous: `path` is the first name tried
    // when the file is given one, in `folder` with `prefix`.
    PosixTemporaryFile(const wchar_t* path, int fd, bool named, std::string folder, std::string prefix);
    ~PosixTemporaryFile() override;

    bool exists() override;
    bool remove() override;

    bool isNamed() const { return m_named; }
    // A new descriptor on the same open file; -1 with errno set when none is left.
    int duplicate() const;
    // Gives an anonymous file its name in its folder (a link to the open file, never over anything
    // already there), trying new random parts from `namePart` while a name is taken. A named file
    // has its name already. Where links are refused, the content moves to a new named temporary
    // (as made where there are no anonymous files) and this object stands for that one. False
    // with errno set when no name could be given.
    bool giveName(std::string (*namePart)());
    // True when the name still stands for the file this object made (not a link, not another
    // file); false with errno ESTALE when something else took its place.
    bool stillNamesItsFile() const;
    // Gives the file the permission bits of `mode`.
    bool setMode(unsigned mode) const;

private:
    // Copies the content into a new named temporary in the folder and takes that file's place.
    bool becomeNamedCopy(std::string (*namePart)());

    int m_fd;
    bool m_named;
    std::string m_folder;
    std::string m_prefix;
};

// `<folder>/<prefix><random part>.tmp`.
std::string temporaryPath(const std::string& folder, const std::string& prefix, std::string (*randomPart)());

// Makes `temporaryPath` with O_CREAT | O_EXCL | O_NOFOLLOW, readable and writable by its owner
// only, trying new random parts while a name is taken; the folder is synced after. Returns the
// descriptor (-1 with errno set on failure) and the path made.
int createTemporaryFile(const std::string& folder, const std::string& prefix, std::string (*randomPart)(),
                        std::string& path);

// Makes a file without a name in `folder` (O_TMPFILE), readable and writable by its owner only.
// -1 with errno set; EOPNOTSUPP where the file system or the kernel has no such files, or where a
// file could not be given a name later (no /proc).
int createAnonymousFile(const std::string& folder);

} // namespace platformlibposix
