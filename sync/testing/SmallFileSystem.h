#pragma once
#include <filesystem>
#include <string>

namespace synctesting {

// A small tmpfs mounted over a folder, so that a test can fill it up: a full disk as the system
// reports it (ENOSPC), not a simulation. The mount lives in a mount namespace of the calling
// thread's own, so nothing else on the machine sees it and it goes with the thread; mounting
// needs root (CI runs as root).
class SmallFileSystem {
public:
    // Why no file system can be mounted here; empty when one can.
    static std::string unavailableReason();

    // Mounts `bytes` of tmpfs over the folder (made when missing); whatever the folder held is
    // hidden until the file system goes.
    SmallFileSystem(const std::filesystem::path& folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    // Takes every free byte with a filler file; false when some space is still left.
    bool fill();
    // Takes the free bytes but about `left` of them (whole pages); false when that was not reached.
    bool fillLeaving(size_t left);
    // Gives the filler's space back.
    void release();
    // From now on nothing can be written there (EROFS).
    bool makeReadOnly();

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

} // namespace synctesting
