/*
 * Runs CloudFileCache against scratch folders: listings and single-file updates go in, and the
 * checks look at the returned FileCacheChanges, the cache's answers and the files left on disk.
 * Small helpers build listings and caches and read or write raw file contents. CachedMetadata.json
 * doubles as the trace of a save, so some tests delete it and then look whether it came back. A
 * second cache opened on the same folder shows what was really persisted, since it shares no
 * memory with the first.
 */
#include "synclocations/filecache/CloudFileCache.h"

#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using cpplib::TCRefPtr;
using Sync::CloudFileCache;
using Sync::FileCacheChanges;
using Names = std::vector<std::wstring>;

// A null id or version means that the listing carries no such field; listingOf() passes the null
// on instead of a text.
struct Entry {
    std::wstring name;
    const wchar_t* id;
    const wchar_t* version;
};

TCRefPtr<cpprestlib::Value> listingOf(const std::vector<Entry>& entries)
{
    TCRefPtr<cpprestlib::Value> listing = CloudFileCache::beginListing();
    for (const Entry& entry : entries) {
        // A wstring cannot be built from a null pointer, hence the fallback text, which is never
        // handed on. Both strings must be named variables, because addListingEntry() gets their
        // addresses.
        const std::wstring id = entry.id ? entry.id : L"";
        const std::wstring version = entry.version ? entry.version : L"";
        CloudFileCache::addListingEntry(listing, entry.name, entry.id ? &id : nullptr,
                                        entry.version ? &version : nullptr);
    }
    return listing;
}

// Each call makes a new cache object, so calling it twice with one folder gives two caches that
// share only the files.
TCRefPtr<CloudFileCache> cacheIn(const ScratchFolder& folder)
{
    cpplib::PlatformFactory* platform = GetPlatform();
    return TCRefPtr<CloudFileCache>(
        new CloudFileCache(platform, platform->getFileSystem()->makeFolder(folder.widePath().c_str())));
}

std::string textOf(const std::wstring& path)
{
    const std::vector<uint8_t> bytes = bytesOf(path);
    return std::string(bytes.begin(), bytes.end());
}

// Binary mode keeps the bytes exactly as given on every platform, which the malformed inputs need.
// The stream is a temporary, so the file is closed before the next statement reads it.
void writeText(const std::wstring& path, const std::string& text)
{
    std::ofstream(wideToUtf8String(path.c_str()), std::ios::binary) << text;
}

const std::vector<Entry> kKnown = {{L"A.cwlt", L"id-a", L"v1"}, {L"B.cwlt", L"id-b", L"v1"}};

// One second listing and the changes it must report against kKnown. With missingListing set, a
// null listing is committed and listed is ignored.
struct ListingCase {
    const char* what;
    std::vector<Entry> listed;
    bool missingListing;
    Names changed, removed, added;
};

class CloudFileCacheListing : public ::testing::TestWithParam<ListingCase> {};

// The first commit sets the baseline and saves it; the second is the one under test. The saved
// text must be read before the file is removed, as it is later compared with the new save.
TEST_P(CloudFileCacheListing, ComparesWithWhatWasKnown)
{
    const ListingCase& c = GetParam();
    ScratchFolder folder;
    TCRefPtr<CloudFileCache> cache = cacheIn(folder);
    cache->commitListing(listingOf(kKnown));
    const std::wstring metadata = folder.file("CachedMetadata.json");
    const std::string before = textOf(metadata);
    // A save would bring the file back.
    std::filesystem::remove(folder.path() / "CachedMetadata.json");
    // Set by hand so that the check below proves that a commit clears the flag, even when the
    // listing is null or brings no change.
    cache->setStale(true);

    const auto changes = cache->commitListing(c.missingListing ? nullptr : listingOf(c.listed));
    EXPECT_FALSE(cache->isStale());
    EXPECT_EQ(changes->changedFiles, c.changed);
    EXPECT_EQ(changes->removedFiles, c.removed);
    EXPECT_EQ(changes->addedFiles, c.added);
    // Compares two booleans, so it checks both directions: a change must write the file again, and
    // a listing without changes must not.
    EXPECT_EQ(changes->hasChanges(), std::filesystem::exists(folder.path() / "CachedMetadata.json"));
    if (changes->hasChanges()) {
        EXPECT_NE(textOf(metadata), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloudFileCacheListing,
    ::testing::Values(
        ListingCase{"identical", kKnown, false, {}, {}, {}},
        ListingCase{"case only", {{L"a.CWLT", L"id-a", L"v1"}, {L"B.cwlt", L"id-b", L"v1"}}, false, {}, {}, {}},
        ListingCase{
            "new version", {{L"A.cwlt", L"id-a", L"v2"}, {L"B.cwlt", L"id-b", L"v1"}}, false, {L"A.cwlt"}, {}, {}},
        ListingCase{
            "version gone", {{L"A.cwlt", L"id-a", nullptr}, {L"B.cwlt", L"id-b", L"v1"}}, false, {L"A.cwlt"}, {}, {}},
        ListingCase{"id changed",
                    {{L"A.cwlt", L"id-a2", L"v1"}, {L"B.cwlt", L"id-b", L"v1"}},
                    false,
                    {},
                    {L"A.cwlt"},
                    {L"A.cwlt"}},
        ListingCase{"one removed, one added",
                    {{L"B.cwlt", L"id-b", L"v1"}, {L"C.cwlt", L"id-c", L"v1"}},
                    false,
                    {},
                    {L"A.cwlt"},
                    {L"C.cwlt"}},
        ListingCase{"listed without id",
                    {{L"A.cwlt", nullptr, L"v1"}, {L"B.cwlt", L"id-b", L"v1"}},
                    false,
                    {},
                    {L"A.cwlt"},
                    {L"A.cwlt"}},
        ListingCase{"empty", {}, false, {}, {L"A.cwlt", L"B.cwlt"}, {}},
        ListingCase{"missing", {}, true, {}, {L"A.cwlt", L"B.cwlt"}, {}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique. For example, "one removed, one added" becomes "one_removed__one_added".
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum() is undefined for negative char values.
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// Takes one record through adding, a repeat without effect, a new version and removal; each step
// relies on the state the previous one left.
TEST(CloudFileCache, UpdatesChangeOnlyWhatDiffers)
{
    ScratchFolder folder;
    TCRefPtr<CloudFileCache> cache = cacheIn(folder);
    const std::wstring id = L"id-a", v1 = L"v1", v2 = L"v2";
    EXPECT_EQ(cache->updateFile(L"A.cwlt", &id, &v1)->addedFiles, Names{L"A.cwlt"});
    std::filesystem::remove(folder.path() / "CachedMetadata.json");
    // The name differs only in case, so it must find the existing record and not add a second one.
    const auto same = cache->updateFile(L"a.cwlt", &id, &v1);
    EXPECT_FALSE(same->hasChanges());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "CachedMetadata.json")) << "no save without a change";
    // Unlike a listing entry without an id, a null id here leaves the stored id alone. Only v1
    // becoming v2 counts, so the name is changed, and id-a is still found below.
    EXPECT_EQ(cache->updateFile(L"A.cwlt", nullptr, &v2)->changedFiles, Names{L"A.cwlt"});
    EXPECT_EQ(cache->getFileId(L"A.CWLT"), L"id-a");
    EXPECT_EQ(cache->getVersion(L"A.cwlt"), L"v2");
    EXPECT_EQ(cache->getVersion(L"missing.cwlt"), L"");

    EXPECT_EQ(cache->removeFile(L"A.cwlt")->removedFiles, Names{L"A.cwlt"});
    // Removing an unknown name is no error; it just reports no changes.
    EXPECT_FALSE(cache->removeFile(L"A.cwlt")->hasChanges());
    EXPECT_EQ(cache->getFileId(L"A.cwlt"), L"");
}

// The name must end in the extension, in either case: "A.cwlt.tmp" has it in the middle and "cwlt"
// lacks the dot, so both stay out. A missing version does not exclude b.cwlt. Listing order and
// spelling are kept.
TEST(CloudFileCache, TheWalletListHoldsCloudWalletsOnly)
{
    TCRefPtr<CloudFileCache> cache(new CloudFileCache(GetPlatform(), nullptr));
    cache->commitListing(listingOf({{L"A.CWLT", L"1", L"v"},
                                    {L"A.cwlt.tmp", L"2", L"v"},
                                    {L"notes.txt", L"3", L"v"},
                                    {L"cwlt", L"4", L"v"},
                                    {L"b.cwlt", L"5", nullptr}}));
    EXPECT_EQ(cache->getWalletList(), (Names{L"A.CWLT", L"b.cwlt"}));
}

// With a null folder the cache works in memory alone: storeLocalCopy() returns false because no
// copy was made, yet it still records the version.
TEST(CloudFileCache, WithoutAFolderNothingIsWrittenAndNoCopyIsServed)
{
    ScratchFolder scratch;
    const std::wstring source = scratch.file("source.cwlt");
    writeText(source, "wallet");
    TCRefPtr<CloudFileCache> cache(new CloudFileCache(GetPlatform(), nullptr));
    EXPECT_FALSE(cache->storeLocalCopy(L"A.cwlt", source, L"v1"));
    EXPECT_EQ(cache->getVersion(L"A.cwlt"), L"v1");
    // The marker text shows that a refused getCachedCopy() leaves its output argument alone.
    std::wstring version = L"untouched";
    EXPECT_FALSE(cache->getCachedCopy(L"A.cwlt", scratch.file("out.cwlt"), version));
    EXPECT_EQ(version, L"untouched");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"source.cwlt"});
}

TEST(CloudFileCache, MetadataAndLocalCopiesAreReadBackByAnotherCache)
{
    ScratchFolder scratch;
    ScratchFolder folder;
    const std::wstring source = scratch.file("source.cwlt");
    writeText(source, "wallet bytes");
    {
        // The inner block lets go of this cache before another one opens the folder, so the later
        // answers come from disk.
        TCRefPtr<CloudFileCache> cache = cacheIn(folder);
        cache->commitListing(listingOf({{L"A.cwlt", L"id-a", L"v1"}, {L"Ünïcode.cwlt", nullptr, nullptr}}));
        EXPECT_TRUE(cache->storeLocalCopy(L"A.cwlt", source, L"v1"));
        EXPECT_EQ(cache->addFile(L"B.cwlt", source, L"id-b", L"w1")->addedFiles, Names{L"B.cwlt"});
    }
    // Fixes the exact file format: records in the order they were added, absent ids and versions
    // left out, and names as raw UTF-8. The literal is split after \xAF because the "c" that
    // follows would otherwise be read as a further hex digit.
    EXPECT_EQ(textOf(folder.file("CachedMetadata.json")),
              "[{\"fileName\":\"A.cwlt\",\"fileId\":\"id-a\",\"version\":\"v1\"},"
              "{\"fileName\":\"\xC3\x9Cn\xC3\xAF"
              "code.cwlt\"},"
              "{\"fileName\":\"B.cwlt\",\"fileId\":\"id-b\",\"version\":\"w1\"}]");
    EXPECT_EQ(textOf(folder.file("A.cwlt")), "wallet bytes");
    EXPECT_EQ(textOf(folder.file("A.cwlt.json")), "{\"version\":\"v1\"}");
    EXPECT_EQ(textOf(folder.file("B.cwlt.json")), "{\"version\":\"w1\"}");

    TCRefPtr<CloudFileCache> again = cacheIn(folder);
    EXPECT_EQ(again->getWalletList(), (Names{L"A.cwlt", L"Ünïcode.cwlt", L"B.cwlt"}));
    std::wstring version;
    // The rest reads the output file and its version, so the test stops here if no copy is served.
    ASSERT_TRUE(again->getCachedCopy(L"a.cwlt", scratch.file("out.cwlt"), version));
    EXPECT_EQ(version, L"v1");
    EXPECT_EQ(textOf(scratch.file("out.cwlt")), "wallet bytes");

    // A new version on the service makes the copy stale.
    const auto changes = again->commitListing(
        listingOf({{L"A.cwlt", L"id-a", L"v2"}, {L"Ünïcode.cwlt", nullptr, nullptr}, {L"B.cwlt", L"id-b", L"w1"}}));
    EXPECT_EQ(changes->changedFiles, Names{L"A.cwlt"});
    // The copy on disk is still marked v1 while the record now says v2, so it is refused and no
    // output file may appear.
    EXPECT_FALSE(again->getCachedCopy(L"A.cwlt", scratch.file("out2.cwlt"), version));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out2.cwlt"));

    // Deleting must take away the copy, the version file beside it and the record together.
    again->deleteFile(L"B.cwlt");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "B.cwlt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "B.cwlt.json"));
    EXPECT_EQ(again->getFileId(L"B.cwlt"), L"");
}

// Covers a cut-off array, an object where an array is expected and bytes that are not UTF-8, among
// others. The constructor must accept them all, and the next listing then reports both files as
// added, which shows that the cache is still usable.
TEST(CloudFileCache, ACorruptMetadataFileGivesAnEmptyCache)
{
    for (const char* text : {"[{\"fileName\":", "{\"fileName\":\"A.cwlt\"}", "\xFF\xFE", ""}) {
        ScratchFolder folder;
        writeText(folder.file("CachedMetadata.json"), text);
        TCRefPtr<CloudFileCache> cache = cacheIn(folder);
        EXPECT_TRUE(cache->getWalletList().empty()) << text;
        const auto changes = cache->commitListing(listingOf(kKnown));
        EXPECT_EQ(changes->addedFiles, (Names{L"A.cwlt", L"B.cwlt"})) << text;
    }
}

// A copy is served only when the version file beside it agrees with the record, here v1.
// Overwriting or removing that file is therefore enough to withdraw the copy.
TEST(CloudFileCache, ACopyWithAnotherVersionOrNoVersionFileIsNotServed)
{
    ScratchFolder scratch;
    ScratchFolder folder;
    const std::wstring source = scratch.file("source.cwlt");
    writeText(source, "wallet");
    TCRefPtr<CloudFileCache> cache = cacheIn(folder);
    // Must succeed, or the refusals below would pass merely because there was no copy.
    ASSERT_TRUE(cache->storeLocalCopy(L"A.cwlt", source, L"v1"));
    std::wstring version;
    for (const char* versionFile : {"{\"version\":\"v0\"}", "{\"version\":\"\"}", "not json"}) {
        writeText(folder.file("A.cwlt.json"), versionFile);
        EXPECT_FALSE(cache->getCachedCopy(L"A.cwlt", scratch.file("out.cwlt"), version)) << versionFile;
    }
    std::filesystem::remove(folder.path() / "A.cwlt.json");
    EXPECT_FALSE(cache->getCachedCopy(L"A.cwlt", scratch.file("out.cwlt"), version));
}

// A listed name is the service's: one that is no plain file name gets no local copy.
TEST(CloudFileCache, NamesThatAreNoPlainFileNameAreKeptInTheMetadataOnly)
{
    ScratchFolder scratch;
    ScratchFolder parent;
    // The cache folder lies inside parent, so a name such as "../x" that escaped it would show up
    // in parent's listing.
    ScratchFolder folder(parent.path());
    const std::wstring source = scratch.file("source.cwlt");
    writeText(source, "wallet");
    TCRefPtr<CloudFileCache> cache = cacheIn(folder);
    // The length is given because construction from the bare literal would stop at the NUL. It
    // counts a, NUL, b, the dot and the four letters of the extension: 8.
    const std::wstring withNul(L"a\0b.cwlt", 8);
    for (const std::wstring& name :
         {std::wstring(L"../x"), std::wstring(L"."), std::wstring(L".."), std::wstring(L"a/b.cwlt"), withNul}) {
        EXPECT_FALSE(cache->storeLocalCopy(name, source, L"v1"));
        EXPECT_EQ(cache->getVersion(name), L"v1") << "the record is kept";
        std::wstring version;
        EXPECT_FALSE(cache->getCachedCopy(name, scratch.file("out"), version));
        // Deleting is tried with the same names, so the checks after the loop also prove that
        // nothing outside the cache folder was removed.
        cache->deleteFile(name);
    }
    EXPECT_EQ(parent.names().size(), 1u) << "nothing beside the cache folder";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"CachedMetadata.json"});
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"source.cwlt"});
}

// Four threads write 50 names each, from t0-0.cwlt to t3-49.cwlt. No name is used twice, so fewer
// than 200 records would mean that one update overwrote another.
TEST(CloudFileCache, UpdatesFromFourThreadsLoseNoRecord)
{
    ScratchFolder folder;
    TCRefPtr<CloudFileCache> cache = cacheIn(folder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The cache is
        // captured by reference, which holds because the threads are joined before it goes out of
        // scope.
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 50; ++i) {
                const std::wstring name = L"t" + std::to_wstring(t) + L"-" + std::to_wstring(i) + L".cwlt";
                const std::wstring id = L"id" + name;
                cache->updateFile(name, &id, &name);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cache->getWalletList().size(), 200u);
    // Reads the file through a new cache: if an older state were saved last, memory would hold 200
    // records but the file fewer.
    EXPECT_EQ(cacheIn(folder)->getWalletList().size(), 200u) << "the last save holds every record";
}

} // namespace
