// Loads a container from the fuzzer's bytes, unlocks it with fixed password bytes and extracts
// it: every answer must be a code, never a crash or a read past the data.
#include "base/PlatformFactory.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletContainer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The password bytes the seeds were written with.
constexpr uint8_t kPasswordBytes[16] = {'c', 'l', 'o', 'u', 'd', '-', 'w', 'a', 'l', 'l', 'e', 't', '-', 'f', 'u', 'z'};

// A folder of the process's own, removed at exit.
std::string scratchFolder()
{
    static const ScratchFolder scratch;
    return scratch.path().string();
}

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string container = scratchFolder() + "/input.cwlt";
    const std::string target = scratchFolder() + "/output.wlt";
    if (FILE* file = std::fopen(container.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<Sync::CloudWalletContainer> wallet =
        new Sync::CloudWalletContainer(fs->makeFile(wide(container).c_str()), 1);
    if (wallet->load() == 0 && wallet->unlock(kPasswordBytes, sizeof kPasswordBytes) == 0)
        wallet->extractWallet(fs->makeFile(wide(target).c_str()));
    std::remove(container.c_str());
    std::remove(target.c_str());
    return 0;
}
