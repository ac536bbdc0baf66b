#pragma once
#include "base/posix/PosixFile.h"

#include <string>

namespace platformlibposix {

// A temporary file made by the file service under a name no one could guess, together with the
// descriptor that made it. Every stream on it is a copy of that descriptor, so nothing swapped in
// under its name later (a link into another user's folder, say) is ever written to. The
// descriptor closes with the object; the file stays until it is renamed or removed.
class PosixTemporaryFile : public PosixFile {
public:
    // Takes `fd`, the descriptor that created `path`.
    PosixTemporaryFile(const wchar_t* path, int fd) : PosixFile(path), m_fd(fd) {}
    ~PosixTemporaryFile() override;

    // A new descriptor on the same open file; -1 with errno set when none is left.
    int duplicate() const;
    // True when the name still stands for the file this object made (not a link, not another
    // file); false with errno ESTALE when something else took its place.
    bool stillNamesItsFile() const;
    // Gives the file the permission bits of `mode`.
    bool setMode(unsigned mode) const;

private:
    int m_fd;
};

// Makes `<folder>/<prefix><random part>.tmp` with O_CREAT | O_EXCL | O_NOFOLLOW, readable and
// writable by its owner only, trying new random parts while a name is taken; the folder is synced
// after. Returns the descriptor (-1 with errno set on failure) and the path made.
int createTemporaryFile(const std::string& folder, const std::string& prefix, std::string (*randomPart)(),
                        std::string& path);

} // namespace platformlibposix
