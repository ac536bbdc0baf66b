// Imports arbitrary bytes as a wallet XML document. Besides not crashing: a failed import leaves
// no file behind, and a wallet that an import made opens again.
#include "base/testing/ScratchFolder.h"
#include "walletdb/Wallet.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "wallet XML fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A folder of the process's own, made on the first input and removed at exit.
const std::filesystem::path& folder()
{
    static const ScratchFolder scratch;
    return scratch.path();
}

bool folderIsEmpty() { return std::filesystem::is_empty(folder()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path target = folder() / "fuzz.wlt";
    const std::wstring path = target.wstring();
    try {
        WltXmlConverter::importFromMemory(reinterpret_cast<const char*>(data), size, path.c_str(), L"fuzz");
    } catch (const WltXmlConverter::Exception&) {
        require(folderIsEmpty(), "a failed import left a file");
        return 0;
    }
    {
        DBWallet::Wallet wallet;
        bool created = false;
        require(wallet.openFile(path.c_str(), created, 0, 0) == 0 && !created, "the new wallet does not open");
    }
    std::filesystem::remove(target);
    require(folderIsEmpty(), "the import left a file besides the wallet");
    return 0;
}
