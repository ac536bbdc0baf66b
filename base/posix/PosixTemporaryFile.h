#pragma once
#include "base/TCRefPtr.h"
#include "base/posix/PosixFile.h"
#include "base/posix/TemporaryPlace.h"

#include <memory>
#include <string>

namespace platformlibposix {

// A temporary file made by the file service, together with the descriptor that made it and its
// folder, held open. Everything done to it goes through those descriptors: streams on it are
// copies of its descriptor, it is put in place by a rename relative to its folders, and it is
// overwritten and removed only while its name still stands for it. Nothing swapped in under its
// name or its folder's name (a link into another user's folder, say) is ever written, renamed or
// removed, and its path is never looked up again.
//
// Where the file system allows it the file is anonymous (O_TMPFILE): it has no name until it is
// put in place, and a missing target simply becomes its name, so a process killed while writing
// leaves nothing behind. Replacing a file takes a name for an instant; one left by a killed
// process is removed the next time a temporary is made in that folder. Elsewhere the file is made
// under a name no one could guess.
class PosixTemporaryFile : public PosixFile {
public:
    // A new temporary for `folder`, readable and writable by its owner only. Null with errno set.
    static cpplib::TCRefPtr<PosixTemporaryFile> make(const std::string& folder, const std::string& prefix);
    // A temporary that was not put in place is discarded.
    ~PosixTemporaryFile() override;

    // True until it is put in place or discarded.
    bool exists() override;
    // Discards it.
    bool remove() override;

    int descriptor() const { return m_fd.get(); }
    // A new descriptor on the same open file; -1 with errno set when none is left.
    int duplicate() const;

    enum class Placement {
        Replace,               // an existing target is replaced; the file keeps its own mode
        ReplaceKeepingItsMode, // the same, but a target of this user's passes its mode on
        New,                   // an existing target makes it fail with EEXIST
    };
    // Puts the file in place of `target`, syncing the folders it leaves and enters. False with
    // errno set; ESTALE when another file took its name.
    bool putInPlaceOf(const std::string& target, Placement placement);
    // Overwrites the content with zeros through the descriptor and removes its name, if it has one
    // that still stands for it.
    bool discard();

private:
    PosixTemporaryFile(std::unique_ptr<TemporaryPlace> place, std::string prefix, int fd, std::string name);

    bool giveName();
    bool becomeNamedCopy();
    bool stillNamesItsFile();
    // Renames the named file to `target` in `folder`.
    bool renameInto(int folder, const std::string& target, Placement placement);
    bool copyInPlaceOf(const std::string& target, Placement placement);

    std::unique_ptr<TemporaryPlace> m_place;
    std::string m_prefix;
    Descriptor m_fd;
    std::string m_name;  // in m_place->names(); empty while anonymous
    bool m_done = false; // put in place or discarded
};

// Makes `prefix`, an unguessable part and ".tmp" in `folder` with O_CREAT | O_EXCL | O_NOFOLLOW,
// readable and writable by its owner only and held as live, trying new names while a name is
// taken; the folder is synced after. The descriptor (-1 with errno set), and the name in `name`.
int createNamedTemporary(int folder, const std::string& prefix, std::string& name);

} // namespace platformlibposix
