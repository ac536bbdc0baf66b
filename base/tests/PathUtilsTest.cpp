/*
 * Exercises the wide-character path helpers: splitting, extensions, joining within a fixed length,
 * and file calls that report errors. The editing helpers change the caller's buffer in place and
 * return false when they can't do the work. The buffers given to the length-limited helpers hold
 * kMaxShortPath characters plus the terminator. The file tests work in a scratch folder and read
 * the stored error right after the call that failed.
 */
#include "base/PathUtils.h"
#include "base/testing/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

TEST(PathUtils, SplitPathAtTheLastSlash)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    };
    // Without a slash the whole text is returned as the folder and the name is empty. The root
    // keeps its slash, while other folders lose theirs.
    const Case cases[] = {
        {L"/Users/ann/wallet.wlt", L"/Users/ann", L"wallet.wlt"},
        {L"/wallet.wlt", L"/", L"wallet.wlt"},
        {L"wallet.wlt", L"wallet.wlt", L""},
        {L"/a/b/", L"/a/b", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        wchar_t* folder = nullptr;
        wchar_t* name = nullptr;
        splitPath(c.path, &folder, &name);
        // splitPath hands over newly allocated arrays, so the caller owns both and must release
        // them with delete[].
        std::unique_ptr<wchar_t[]> folderOwner(folder), nameOwner(name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    wchar_t* name = nullptr;
    // A null output pointer means that part isn't wanted.
    splitPath(L"/x/y", nullptr, &name);
    std::unique_ptr<wchar_t[]> owner(name);
    EXPECT_STREQ(name, L"y");
}

TEST(PathUtils, NamesAndExtensions)
{
    EXPECT_STREQ(getFileNamePart(L"/a/b.txt"), L"b.txt");
    EXPECT_STREQ(getFileNamePart(L"b.txt"), L"b.txt");
    EXPECT_STREQ(getFileNamePart(L"/a/"), L"");

    wchar_t name[16] = L"a.b.wlt";
    EXPECT_TRUE(removeExtension(name));
    EXPECT_STREQ(name, L"a.b");
    wchar_t hidden[16] = L".profile";
    // A dot at the start of a name marks a hidden file, not an extension, so nothing is removed.
    EXPECT_FALSE(removeExtension(hidden));
    EXPECT_STREQ(hidden, L".profile");

    // Exactly one dot ends up between name and extension, whether the path, the extension or
    // neither brings it.
    for (const auto& [path, extension] : {std::pair{L"file", L"txt"}, {L"file", L".txt"}, {L"file.", L"txt"}}) {
        wchar_t buffer[kMaxShortPath + 1];
        std::wcscpy(buffer, path);
        EXPECT_TRUE(appendExtension(buffer, extension));
        EXPECT_STREQ(buffer, L"file.txt");
    }
    wchar_t empty[8] = L"";
    EXPECT_TRUE(appendExtension(empty, L"txt"));
    // An empty path gets the bare extension, with no dot.
    EXPECT_STREQ(empty, L"txt");
}

TEST(PathUtils, AppendExtensionRefusesWithoutTouchingThePath)
{
    wchar_t buffer[kMaxShortPath + 1];
    // 254 characters plus 4 reach the limit exactly; one more in the second half of the test gives
    // 259, and the buffer must stay as it was.
    const std::wstring fits(kMaxShortPath - 4, L'a'); // + ".txt" = 258
    std::wcscpy(buffer, fits.c_str());
    EXPECT_TRUE(appendExtension(buffer, L"txt"));
    EXPECT_EQ(std::wcslen(buffer), kMaxShortPath);

    const std::wstring tooLong(kMaxShortPath - 3, L'a'); // + ".txt" = 259
    std::wcscpy(buffer, tooLong.c_str());
    EXPECT_FALSE(appendExtension(buffer, L"txt"));
    EXPECT_EQ(std::wstring(buffer), tooLong);
}

TEST(PathUtils, PathAppendStaysWithin258Characters)
{
    wchar_t buffer[kMaxShortPath + 1] = L"/folder";
    EXPECT_TRUE(pathAppend(buffer, L"name"));
    EXPECT_STREQ(buffer, L"/folder/name");

    wchar_t root[kMaxShortPath + 1] = L"/";
    EXPECT_TRUE(pathAppend(root, L"name"));
    EXPECT_STREQ(root, L"/name");

    // 253 characters, the slash and "bcde" make 258, while "bcdef" would make 259.
    const std::wstring base(kMaxShortPath - 5, L'a'); // "/" + 4 more fit exactly
    std::wcscpy(buffer, base.c_str());
    EXPECT_TRUE(pathAppend(buffer, L"bcde"));
    EXPECT_EQ(std::wcslen(buffer), kMaxShortPath);

    // The first append changed the buffer, so the base is copied in again. Unlike appendExtension,
    // a refused pathAppend does leave a change behind, which a caller that goes on using the path
    // must allow for.
    std::wcscpy(buffer, base.c_str());
    EXPECT_FALSE(pathAppend(buffer, L"bcdef"));
    EXPECT_EQ(std::wstring(buffer), base + L"/"); // the separator stays, the name does not

    wchar_t trailing[kMaxShortPath + 1] = L"x/";
    std::wstring slash = L"x";
    ensureTrailingSlash(trailing);
    ensureTrailingSlash(slash);
    EXPECT_STREQ(trailing, L"x/");
    EXPECT_EQ(slash, L"x/");
}

TEST(PathUtils, AttributesAndFoldersKeepTheirError)
{
    const ScratchFolder scratch;
    const std::wstring root = scratch.widePath();

    EXPECT_EQ(getFileAttributes(root.c_str()), kFileAttributeExists);
    EXPECT_TRUE(fileExists(root.c_str()));

    const std::wstring missing = root + L"/missing";
    EXPECT_EQ(getFileAttributes(missing.c_str()), kInvalidFileAttributes);
    EXPECT_EQ(getLastFileError(), ENOENT);
    EXPECT_FALSE(fileExists(missing.c_str()));

    EXPECT_TRUE(createFolder(missing.c_str()));
    // The second call fails because the folder now exists, so false doesn't mean that the folder
    // is absent; the stored error tells the cases apart.
    EXPECT_FALSE(createFolder(missing.c_str()));
    EXPECT_EQ(getLastFileError(), EEXIST);

    // A single name of 1100 characters is beyond what common file systems accept, which gives an
    // error other than "not found".
    const std::wstring tooLong = root + L"/" + std::wstring(1100, L'a');
    EXPECT_EQ(getFileAttributes(tooLong.c_str()), kInvalidFileAttributes);
    EXPECT_EQ(getLastFileError(), ENAMETOOLONG);
}
