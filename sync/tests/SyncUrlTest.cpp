#include "sync/locations/SyncUrl.h"
#include "sync/log/SyncException.h"

#include <QString>
#include <gtest/gtest.h>

#include <functional>

using namespace Sync;

namespace {

uint32_t thrownId(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SyncExceptionEx& exception) {
        return exception.getStringId();
    }
    return 0;
}

} // namespace

TEST(SyncUrl, AddressesParseIntoTheirParts)
{
    const SyncUrl full(L"ftp://user:p%40ss@host:2121/a/b/W.wlt", true);
    EXPECT_EQ(full.user, L"user");
    EXPECT_EQ(full.password, L"p@ss");
    EXPECT_EQ(full.rawPassword, L"p%40ss");
    EXPECT_EQ(full.host, L"host");
    EXPECT_EQ(full.port, 2121u);
    EXPECT_EQ(full.explicitPort, 2121u);
    EXPECT_EQ(full.path, L"/a/b");
    EXPECT_EQ(full.fileName, L"W.wlt");
    EXPECT_EQ(full.givenPath, L"/a/b");
    EXPECT_EQ(full.fullPath, L"/a/b/W.wlt");

    const SyncUrl bare(L"\t\thost/folder", false);
    EXPECT_EQ(bare.scheme, L"ftp");
    EXPECT_EQ(bare.port, 21u);
    EXPECT_EQ(bare.explicitPort, 0u);
    EXPECT_EQ(bare.host, L"host");
    EXPECT_EQ(bare.path, L"/folder");

    const SyncUrl noPath(L"HTTPS://server", false);
    EXPECT_EQ(noPath.scheme, L"https");
    EXPECT_EQ(noPath.port, 443u);
    EXPECT_EQ(noPath.path, L"/");
    EXPECT_TRUE(noPath.givenPath.empty());

    const SyncUrl manyAts(L"ftp://me@home:pw@x@host/f", false);
    EXPECT_EQ(manyAts.user, L"me@home");
    EXPECT_EQ(manyAts.password, L"pw@x");
    EXPECT_EQ(manyAts.host, L"host");

    const SyncUrl ipv6(L"ftp://[::1]:2121/f", false);
    EXPECT_EQ(ipv6.host, L"[::1]");
    EXPECT_EQ(ipv6.port, 2121u);

    const SyncUrl plus(L"ftp://h/my+folder/x", false);
    EXPECT_EQ(plus.path, L"/my folder/x");
}

TEST(SyncUrl, BadAddressesAreRefused)
{
    struct Case {
        const wchar_t* address;
        bool split;
        uint32_t id;
    };
    for (const Case& c :
         {Case{L"", false, 93}, Case{L"sftp:host", false, 93}, Case{L"http:x/y", false, 93},
          Case{L"ftp://user@", false, 94}, Case{L"ftp://host/folder/", true, 94}, Case{L"ftp://host:0/f", false, 94},
          Case{L"ftp://host:70000/f", false, 94}, Case{L"ftp://host:99999999999999999999/f", false, 94}})
        EXPECT_EQ(thrownId([&] { SyncUrl url(c.address, c.split); }), c.id)
            << QString::fromWCharArray(c.address).toStdString();
    EXPECT_EQ(thrownId([] { SyncUrl url(nullptr, false); }), 93u);
    EXPECT_EQ(thrownId([] { SyncUrl url(L"ftp://host:65535/f", false); }), 0u);
}

TEST(SyncUrl, PrintingHidesThePasswordAndDefaultPorts)
{
    SyncUrl url(L"ftp://us:er:secret@host/my folder/W.wlt", true);
    EXPECT_EQ(url.format(true), L"ftp://us:****@host/my+folder/W.wlt");
    EXPECT_EQ(url.format(false), L"ftp://us:er%3Asecret@host/my+folder/W.wlt");
    EXPECT_EQ(std::wstring(url.getDisplayString()), url.format(true));
    EXPECT_EQ(url.password, L"er:secret");

    SyncUrl port(L"http://host:8080/dir/", false);
    EXPECT_EQ(port.format(true), L"http://host:8080/dir");
    SyncUrl noPassword(L"ftp://user@host", false);
    EXPECT_EQ(std::wstring(noPassword.getDisplayString()), L"ftp://user@host");
}

TEST(SyncUrl, EscapingFunctions)
{
    EXPECT_EQ(escapeUrlPathElement(L"a%/:@ b"), L"a%25%2F%3A%40 b");
    EXPECT_EQ(escapeUrlElementNarrow("a#%&/:?@ b"), "a%23%25%26%2F%3A%3F%40 b");
    EXPECT_EQ(percentDecode(L"%41%2f%zz%4"), L"A/%zz%4");
    EXPECT_EQ(plusToSpace(L"a+b+"), L"a b ");
    EXPECT_EQ(spaceToPlus(L" a b"), L"+a+b");
    EXPECT_TRUE(isHexDigit(L'F'));
    EXPECT_FALSE(isHexDigit(L'g'));
}
