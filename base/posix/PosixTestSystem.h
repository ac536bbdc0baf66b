#pragma once
#include "base/PlatformFactory.h"
#include "base/TestSystem.h"

namespace platformlibposix {

// Support for developer test runs: a scratch folder below home and the source tree's test wallets.
class PosixTestSystem : public cpplib::TestSystem {
public:
    explicit PosixTestSystem(cpplib::PlatformFactory* platform) : m_platform(platform) {}

    // Empties the test folder, then makes it; false (the error kept) when it cannot be made.
    bool prepareTestFolder() override;
    // Deletes everything in the test folder and the folder itself; true when it is gone.
    bool clearTestFolder() override;
    // The test folder, "/", and a new random "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.wlt".
    std::wstring makeTestWalletPath() override;
    // Home, then "TempForUnitTests".
    std::wstring getTestFolder() override;
    std::wstring getOldWalletsFolder() override;
    std::wstring getTestWalletsFolder() override;
    // The number of entries of the folder that match the glob pattern.
    int countFiles(const wchar_t* folder, const wchar_t* pattern) override;
    int reserved() override { return 0; }

    int getLastError() const { return m_lastError; }

private:
    cpplib::PlatformFactory* m_platform;
    int m_lastError = 0;
};

} // namespace platformlibposix
