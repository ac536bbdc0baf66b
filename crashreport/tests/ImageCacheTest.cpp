/*
 * Checks the list of loaded ELF objects, and the symbol lookup built on it, against outside
 * witnesses: readelf for build ids and symbol counts, the dynamic loader for names and addresses.
 * The fixture refreshes the cache before a test body runs, so what a test loads with dlopen is
 * unknown until it refreshes again or calls the crash-time addition. Records are linked through
 * next and stay in the list after their library is gone, marked as unloaded. Walks over the list
 * therefore have to look at that mark.
 */
#include "crashreport/capture/ImageCache.h"

#include "crashreport/capture/SymbolLookup.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns what the command prints, or an empty string when the pipe cannot be opened. The exit
// status is not looked at, so a missing tool also shows up as empty output. The unique_ptr closes
// the pipe with pclose on the way out and skips that for a null pipe.
std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, got);
    return output;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The GNU build-id readelf prints for a file, as hexadecimal.
std::string buildIdOf(const std::string& path)
{
    const std::string notes = commandOutput("readelf -n " + quoted(path) + " 2>/dev/null");
    const auto at = notes.find("Build ID: ");
    if (at == std::string::npos)
        return {};
    // "Build ID: " is 10 characters long. The id then runs up to the first character that is not a
    // lowercase hexadecimal digit, normally the line end.
    const auto start = at + 10;
    return notes.substr(start, notes.find_first_not_of("0123456789abcdef", start) - start);
}

std::string hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    // Room for two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// Defined functions of a file's dynamic symbol table as readelf lists them (name -> link-time
// value), without indirect functions, whose address dlsym resolves elsewhere.
std::map<std::string, uint64_t> exportedFunctions(const std::string& path)
{
    std::map<std::string, uint64_t> functions;
    const std::string listing = commandOutput("readelf --dyn-syms -W " + quoted(path) + " 2>/dev/null");
    size_t lineStart = 0;
    while (lineStart < listing.size()) {
        size_t lineEnd = listing.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = listing.size();
        char number[16], value[32], size[32], type[16], bind[16], visibility[16], section[16], name[512];
        const std::string line = listing.substr(lineStart, lineEnd - lineStart);
        // The column heading also has eight words, so the count alone does not turn it away; the
        // comparison with FUNC does. That comparison leaves out IFUNC entries too, and UND marks
        // symbols the file merely imports. The field widths are one below the buffer sizes to
        // leave room for the terminating zero.
        if (sscanf(line.c_str(), "%15s %31s %31s %15s %15s %15s %15s %511s", number, value, size, type, bind,
                   visibility, section, name) == 8 &&
            std::string(type) == "FUNC" && std::string(section) != "UND") {
            std::string symbol = name;
            // Cuts off the symbol version, so malloc@@GLIBC_2.2.5 becomes malloc, the form dlsym
            // takes. When a name occurs in several versions, emplace keeps the first one listed.
            symbol = symbol.substr(0, symbol.find('@'));
            functions.emplace(symbol, std::stoull(value, nullptr, 16));
        }
        lineStart = lineEnd + 1;
    }
    return functions;
}

class ImageCache : public ::testing::Test {
protected:
    void SetUp() override { nightjar::imageCacheRefresh(); }
};

TEST_F(ImageCache, MainAndSelfImageAreTheTestProgram)
{
    const nightjar::LoadedImage* main = nightjar::imageCacheMainImage();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::string(main->path), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(nightjar::imageCacheSelfImage(), main);
    EXPECT_EQ(nightjar::imageCacheHead(), main);
    // lookupSymbol is linked into the test program, so its address must lead to the main image.
    EXPECT_EQ(nightjar::imageContainingAddress(reinterpret_cast<uintptr_t>(&nightjar::lookupSymbol)), main);
    EXPECT_EQ(nightjar::imageNamed(main->path, true), main);
}

TEST_F(ImageCache, BuildIdsMatchReadelf)
{
    int compared = 0;
    for (const nightjar::LoadedImage* image = nightjar::imageCacheHead(); image; image = image->next.load()) {
        // Some loaded objects, such as the kernel's vdso, have no file behind them that readelf
        // could open.
        if (image->unloaded || !std::filesystem::is_regular_file(image->path))
            continue;
        const std::string expected = buildIdOf(image->path);
        if (expected.empty()) {
            EXPECT_EQ(image->uuid, nullptr) << image->path;
            continue;
        }
        ASSERT_NE(image->uuid, nullptr) << image->path;
        // The record's 16 bytes give 32 digits, while a build id can be longer: a SHA-1 one has 20
        // bytes, or 40 digits. Only the leading part is compared.
        EXPECT_EQ(hex(image->uuid, 16), expected.substr(0, 32)) << image->path;
        ++compared;
    }
    EXPECT_GE(compared, 2); // at least the program and libc
}

// The number of entries readelf gives a file's dynamic symbol table, or -1 without one.
long dynamicSymbolCount(const std::string& path)
{
    const std::string listing = commandOutput("readelf --dyn-syms -W " + quoted(path) + " 2>/dev/null");
    const auto at = listing.find("Symbol table '.dynsym' contains ");
    // The searched text is 32 characters long and the number follows it at once. stol stops at the
    // first character after the digits, so "1234 entries:" gives 1234.
    return at == std::string::npos ? -1 : std::stol(listing.substr(at + 32));
}

// Counted in memory through each object's hash table, libraries of thousands of symbols among them.
TEST_F(ImageCache, SymbolCountsMatchReadelf)
{
    int compared = 0;
    for (const nightjar::LoadedImage* image = nightjar::imageCacheHead(); image; image = image->next.load()) {
        if (image->unloaded || !std::filesystem::is_regular_file(image->path))
            continue;
        const long expected = dynamicSymbolCount(image->path);
        if (expected < 0)
            continue;
        EXPECT_EQ(long(image->symbolCount), expected) << image->path;
        ++compared;
    }
    EXPECT_GE(compared, 2); // at least libc and the C++ library
}

// Symbols of the program and of libc against the loader's own answer.
TEST_F(ImageCache, LookupAgreesWithDladdr)
{
    const nightjar::LoadedImage* libc = nightjar::imageNamed("/libc.so.6", false);
    ASSERT_NE(libc, nullptr);
    const std::string programPath = nightjar::imageCacheMainImage()->path;
    struct Source {
        std::string path;
        void* handle;
    };
    // A null path gives a handle for the running program. RTLD_NOLOAD returns a handle for libc
    // only if it is already loaded, so no second copy can come in. Both handles are given back
    // with dlclose at the end.
    const Source sources[] = {{programPath, dlopen(nullptr, RTLD_NOW)},
                              {libc->path, dlopen(libc->path, RTLD_NOW | RTLD_NOLOAD)}};
    int checked = 0;
    for (const Source& source : sources) {
        ASSERT_NE(source.handle, nullptr) << source.path;
        const auto functions = exportedFunctions(source.path);
        ASSERT_GE(functions.size(), 100u) << source.path;
        // Takes a sample spread over the name-sorted map. With 2350 functions the step is 23,
        // which picks indexes 0, 23, 46 and so on, 103 names in all. The check for at least 100
        // functions above also keeps the step from being 0, which the modulo could not take.
        const size_t step = functions.size() / 100;
        size_t index = 0;
        for (const auto& [name, value] : functions) {
            if (index++ % step != 0)
                continue;
            const auto address = reinterpret_cast<uintptr_t>(dlsym(source.handle, name.c_str()));
            Dl_info expected{};
            // Without an answer from the loader there is nothing to compare with, so the name is
            // skipped and not counted.
            if (!address || !dladdr(reinterpret_cast<void*>(address), &expected) || !expected.dli_saddr)
                continue;
            nightjar::SymbolInfo symbol;
            ASSERT_TRUE(nightjar::lookupSymbol(address, &symbol)) << name;
            // Both sides are resolved first because the same file can be reached through different
            // links, such as /lib and /usr/lib.
            EXPECT_EQ(std::filesystem::canonical(symbol.image->path), std::filesystem::canonical(expected.dli_fname))
                << name;
            EXPECT_EQ(symbol.symbolAddress, reinterpret_cast<uintptr_t>(expected.dli_saddr)) << name;
            ASSERT_NE(symbol.symbolName, nullptr) << name;
            if (std::string(symbol.symbolName) != expected.dli_sname) {
                // An alias at the same address, such as __libc_malloc beside malloc.
                const auto alias = functions.find(symbol.symbolName);
                ASSERT_NE(alias, functions.end()) << name << " named " << symbol.symbolName;
                // The table holds link-time values, and the slide turns them into run-time
                // addresses: 0x9d0 with a slide of 0x7f0000000000 is 0x7f00000009d0. A match
                // proves that the other name stands for the same place.
                EXPECT_EQ(alias->second + symbol.image->slide, symbol.symbolAddress) << name;
            }
            ++checked;
        }
    }
    // Two sources give at least 100 samples apiece, so this leaves room for about 20 skipped
    // names.
    EXPECT_GE(checked, 180);
    for (const Source& source : sources)
        dlclose(source.handle);
}

TEST_F(ImageCache, AddressesOutsideFunctions)
{
    const nightjar::LoadedImage* main = nightjar::imageCacheMainImage();
    nightjar::SymbolInfo symbol;
    // The dynamic symbol table lies between the header and the code: the image, no function.
    ASSERT_TRUE(nightjar::lookupSymbol(main->symbolTable, &symbol));
    EXPECT_EQ(symbol.image, main);
    // A lookup succeeds as soon as an image is found, so callers must check the name for null
    // before using it.
    EXPECT_EQ(symbol.symbolName, nullptr);
    EXPECT_EQ(symbol.symbolAddress, 0u);
    ASSERT_TRUE(nightjar::lookupSymbol(main->header, &symbol));
    EXPECT_EQ(symbol.symbolName, nullptr);

    EXPECT_FALSE(nightjar::lookupSymbol(0, &symbol));
    // The structure still held the main image from the call before, so this shows that a failed
    // lookup clears it.
    EXPECT_EQ(symbol.image, nullptr);
    EXPECT_EQ(nightjar::imageContainingAddress(0), nullptr);
    EXPECT_EQ(nightjar::imageNamed("no such library", false), nullptr);
    EXPECT_EQ(nightjar::imageCrashInfoMessage(main), nullptr);
}

// Finds the record by its own address, not by path, since a library loaded again may have another
// record. False means either that it is still loaded or that it is not in the list.
bool listedAsUnloaded(const nightjar::LoadedImage* record)
{
    for (const nightjar::LoadedImage* image = nightjar::imageCacheHead(); image; image = image->next.load()) {
        if (image == record)
            return image->unloaded;
    }
    return false;
}

TEST_F(ImageCache, AnUnloadedLibraryStaysListedButIsNeverFound)
{
    void* library = dlopen(CRASHREPORT_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Kept as a number because it is used after dlclose, when the function itself may no longer be
    // mapped.
    const auto function = reinterpret_cast<uintptr_t>(dlsym(library, "crashreportTestLibraryFunction"));
    nightjar::imageCacheRefresh();
    const nightjar::LoadedImage* record = nightjar::imageNamed("crashreport_testlib", false);
    ASSERT_NE(record, nullptr);
    nightjar::SymbolInfo symbol;
    ASSERT_TRUE(nightjar::lookupSymbol(function, &symbol));
    EXPECT_EQ(symbol.image, record);
    EXPECT_STREQ(symbol.symbolName, "crashreportTestLibraryFunction");

    dlclose(library);
    nightjar::imageCacheRefresh();
    EXPECT_EQ(nightjar::imageNamed("crashreport_testlib", false), nullptr);
    // Compared with the old record and not with null, because something else may have been mapped
    // at that address in the meantime.
    EXPECT_NE(nightjar::imageContainingAddress(function), record);
    // The record must stay readable after its library is gone, since code may still hold a pointer
    // to it or be walking the list.
    EXPECT_TRUE(listedAsUnloaded(record));
}

TEST_F(ImageCache, ObjectsLoadedSinceTheLastRefreshAreAddedAtCrashTime)
{
    void* library = dlopen(CRASHREPORT_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto function = reinterpret_cast<uintptr_t>(dlsym(library, "crashreportTestLibraryFunction"));
    // The fixture's refresh ran before dlopen, so the cache cannot know the library yet. Without
    // this check the next call might have had nothing to add.
    EXPECT_EQ(nightjar::imageNamed("crashreport_testlib", false), nullptr);

    nightjar::imageCacheAddLoadedAtCrash();
    const nightjar::LoadedImage* record = nightjar::imageNamed("crashreport_testlib", false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->uuid, nullptr);
    EXPECT_EQ(hex(record->uuid, 16), buildIdOf(CRASHREPORT_TEST_LIBRARY).substr(0, 32));
    nightjar::SymbolInfo symbol;
    ASSERT_TRUE(nightjar::lookupSymbol(function, &symbol));
    EXPECT_STREQ(symbol.symbolName, "crashreportTestLibraryFunction");
    // Nothing is listed twice.
    nightjar::imageCacheAddLoadedAtCrash();
    int listed = 0;
    for (const nightjar::LoadedImage* image = nightjar::imageCacheHead(); image; image = image->next.load()) {
        // Unloaded records are left out because an earlier load of the same library may have had
        // the same header address. The bool adds 0 or 1.
        listed += !image->unloaded && image->header == record->header;
    }
    EXPECT_EQ(listed, 1);

    dlclose(library);
    // A record added at crash time is followed by later refreshes like the others, so it too gets
    // marked once its library is gone.
    nightjar::imageCacheRefresh();
    EXPECT_TRUE(listedAsUnloaded(record));
}

} // namespace
