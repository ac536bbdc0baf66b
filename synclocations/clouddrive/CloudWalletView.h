#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/views/WorkingCopyView.h"

#include <cstdint>
#include <string>

namespace Sync {

class Log;

// A wallet kept at a cloud service inside a cloud wallet container "<wallet name>.cwlt", worked on
// as a local copy. The service's view downloads the container into a CWLTCopy file of the private
// sync folder; unpack unlocks it with the local wallet's key (else a password), extracts the copy
// and upgrades it when the other devices allow it; pack writes the merged copy back into the
// container with this computer's device entry for the upload. The container object lives from
// unpack to pack, so its header, password state and devices carry over.
class CloudWalletView : public WorkingCopyView {
public:
    // syncLog (may be null) receives the upgrade lines.
    CloudWalletView(const wchar_t* locationName, const std::wstring& localWalletPath, Log* syncLog);
    ~CloudWalletView() override;

    // The local wallet's file name cut at its last '.', unless that '.' leads the name.
    std::wstring fileBaseName() const;
    std::wstring cloudWalletName() const { return fileBaseName() + L".cwlt"; }
    const std::wstring& localWalletPath() const { return m_localWalletPath; }
    // The cloud wallet's name at the location.
    std::wstring getDisplayName() override;
    // The local wallet's name: passwords are asked and remembered by it.
    std::wstring getWalletName() override { return fileBaseName(); }
    // Also caps the version an unpacked copy is upgraded to.
    void setConversionVersion(int32_t version) override;

    // The key derivation count of the containers this process creates (the format's default unless
    // a test lowers it: every unlock derives the key again).
    static void setNewContainerIterationsForTesting(uint32_t iterations);

protected:
    // The CWLTCopy file, made on first need with nothing at its path; throws 104 when no path can
    // be had.
    const cpplib::TCRefPtr<cpplib::File>& cloudWalletFile();
    std::wstring cloudWalletPath();
    // Extracts the downloaded container into the working copy; does nothing when nothing was
    // downloaded. Throws 211.
    void unpack();
    // Writes the working copy into the container, with this computer's device entry. Throws 205.
    void pack();

private:
    int32_t unpackSteps();
    int32_t searchPassword();
    int32_t checkUpgrade();
    void warnOutdatedDevices();

    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    std::wstring m_localWalletPath;
    Log* m_syncLog;
    cpplib::TCRefPtr<cpplib::File> m_cloudWalletFile;
    cpplib::TCRefPtr<CloudWalletContainer> m_cloudWallet;
    int32_t m_versionCap = 0;
};

} // namespace Sync
