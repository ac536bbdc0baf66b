/*
 * Pins down how HTTPUrl turns text into decoded parts and parts back into escaped text. The parts
 * are held decoded, and toString escapes them again, so a round trip through parse may change the
 * spelling of a URL. parseVerbatim avoids this by giving back the received text until the URL is
 * changed. Unreadable input yields a null reference, which is why tests assert the result before
 * using it.
 */
#include "base/http/HTTPUrl.h"

#include <gtest/gtest.h>

using cpplib::TCRefPtr;
using cpprestlib::HTTPUrl;

namespace {

// One URL given as decoded parts, with the text that toString must produce; null stands for a part
// that is not given.
struct ToStringCase {
    bool https;
    const wchar_t* host;
    const wchar_t* path;
    const wchar_t* query;
    const wchar_t* fragment;
    const wchar_t* text;
};

TEST(HTTPUrl, ToStringEncodesEachPartWithItsOwnSet)
{
    // Each row fixes one rule: a path gets a leading slash when it lacks one, a null or empty path
    // is written as "/", and non-ASCII characters are escaped as their UTF-8 bytes, so U+00E9
    // becomes %C3%A9.
    const ToStringCase cases[] = {
        {true, L"host", L"files", nullptr, nullptr, L"https://host/files"},
        {true, L"host", L"", nullptr, nullptr, L"https://host/"},
        {true, L"host", nullptr, nullptr, nullptr, L"https://host/"},
        {true, L"host", L"/a b", nullptr, nullptr, L"https://host/a%20b"},
        {false, L"127.0.0.1:8080", L"/", nullptr, nullptr, L"http://127.0.0.1:8080/"},
        {true, L"h", L"/caf\u00e9", nullptr, nullptr, L"https://h/caf%C3%A9"},
        {true, L"h", L"/p", L"q=name contains 'x'", nullptr, L"https://h/p?q=name%20contains%20'x'"},
        // "&" and "=" stay; "%" and "#" do not; "/" and "?" stay in a query but "?" not in a path.
        {true, L"h", L"/a?b%c", L"a=1&b=x/y?z#%", nullptr, L"https://h/a%3Fb%25c?a=1&b=x/y?z%23%25"},
        {true, L"h", L"/", nullptr, L"top bit?", L"https://h/#top%20bit?"},
        {true, L"[::1]:9", L"/", nullptr, nullptr, L"https://[::1]:9/"},
        {true, L"user@h", L"/!$&'()*+,;=:@-._~", nullptr, nullptr, L"https://user@h/!$&'()*+,;=:@-._~"},
        // A code point outside Unicode cannot be written: the part is left out.
        {true, L"h", L"/\x110000", nullptr, nullptr, L"https://h"},
    };
    for (const auto& c : cases) {
        HTTPUrl url(c.https, c.host, c.path, c.query, c.fragment);
        EXPECT_EQ(url.toString(), c.text) << c.text;
    }
}

TEST(HTTPUrl, ParseDecodesEveryPart)
{
    // Leading spaces are skipped, the port stays part of the host, and %41 is decoded even in the
    // host. The path's %2F becomes a plain slash, so after parsing it can't be told from a real
    // separator.
    TCRefPtr<HTTPUrl> url = HTTPUrl::parse(L"  https://h%41:443/p%2Fq?x=%41&y=%c3%a9#frag%20ment");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isHttps());
    EXPECT_EQ(url->getHost(), L"hA:443");
    EXPECT_EQ(url->getPath(), L"/p/q");
    EXPECT_EQ(url->getQuery(), L"x=A&y=\u00e9");
    EXPECT_EQ(url->getFragment(), L"frag ment");

    url = HTTPUrl::parse(L"http://h");
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->isHttps());
    EXPECT_EQ(url->getHost(), L"h");
    // The missing path is kept as empty and becomes "/" only when the URL is written out.
    EXPECT_EQ(url->getPath(), L"");
    EXPECT_EQ(url->toString(), L"http://h/");

    url = HTTPUrl::parse(L"https://h?only=query");
    ASSERT_TRUE(url);
    // A "?" straight after the host ends the host, so a query needs no slash before it.
    EXPECT_EQ(url->getPath(), L"");
    EXPECT_EQ(url->getQuery(), L"only=query");

    // A "%" with fewer than two characters after it stays as it is.
    url = HTTPUrl::parse(L"https://h/50%");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->getPath(), L"/50%");
    url = HTTPUrl::parse(L"https://h/5%4");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->getPath(), L"/5%4");
}

TEST(HTTPUrl, SchemeIsComparedWithoutRegardToCase)
{
    for (const wchar_t* text : {L"HTTPS://h/", L"Https://h/", L"https://h/"}) {
        TCRefPtr<HTTPUrl> url = HTTPUrl::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_TRUE(url->isHttps()) << text;
    }
    // Text without a scheme is accepted and counts as not https. The colon in "a=b:c" must not be
    // taken for the end of a scheme, or the last text would be refused.
    for (const wchar_t* text : {L"HTTP://h/", L"http://h/", L"//h/x", L"/relative?a=b:c"}) {
        TCRefPtr<HTTPUrl> url = HTTPUrl::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(url->isHttps()) << text;
    }
    TCRefPtr<HTTPUrl> relative = HTTPUrl::parse(L"/relative?a=b:c");
    EXPECT_EQ(relative->getPath(), L"/relative");
    EXPECT_EQ(relative->getQuery(), L"a=b:c");
}

TEST(HTTPUrl, ParseRefusesWhatItCannotRead)
{
    // Refusal covers malformed escapes, escapes that don't form valid UTF-8, and foreign schemes.
    // "httpx" shows that the scheme has to match as a whole, not just by its first letters.
    for (const wchar_t* text : {
             L"https://h/p%zz",   // not an escape
             L"https://h/p%4g",   // second digit bad
             L"https://h/%FF",    // decodes to bytes that are not UTF-8
             L"https://h/?x=%C3", // truncated UTF-8 sequence
             L"ftp://h/file",     // neither http nor https
             L"javascript:alert(1)",
             L"file:///etc/passwd",
             L"httpx://h/",
         }) {
        EXPECT_FALSE(HTTPUrl::parse(text)) << text;
    }
    EXPECT_FALSE(HTTPUrl::parse(nullptr));
}

TEST(HTTPUrl, QueryMapKeepsFirstOfEachNameUndecoded)
{
    HTTPUrl url(false, L"h", L"/", L"code=abc&state=1&code=zzz&flag&&v=a%2Fb=c", nullptr);
    auto map = url.getQueryMap();
    // Six pieces give five names: the second "code" is dropped, "flag" has an empty value, and the
    // gap in "&&" counts as an empty name. A piece is split at its first "=", so v keeps
    // "a%2Fb=c". The count is taken before the lookups, since operator[] on a standard map adds
    // missing names.
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map[L"code"], L"abc");
    EXPECT_EQ(map[L"state"], L"1");
    EXPECT_EQ(map[L"flag"], L"");
    EXPECT_EQ(map[L"v"], L"a%2Fb=c");
    EXPECT_TRUE(map.count(L""));
    EXPECT_TRUE(HTTPUrl(false, L"h", L"/", L"", nullptr).getQueryMap().empty());
}

TEST(HTTPUrl, AppendQueryJoinsPiecesWithAmpersand)
{
    HTTPUrl url(true, L"h", L"/files", nullptr, nullptr);
    url.appendQuery(L"q=a b");
    // encodeQueryText leaves "&" and "=" alone, so the text "x&y=z" enters the query as a value
    // followed by a second parameter, y.
    url.appendQuery(L"pageToken=" + HTTPUrl::encodeQueryText(L"x&y=z"));
    EXPECT_EQ(url.getQuery(), L"q=a b&pageToken=x&y=z");
    EXPECT_EQ(url.toString(), L"https://h/files?q=a%20b&pageToken=x&y=z");
    // The percent sign is itself escaped, so text must be encoded only once: a second pass would
    // turn %20 into %2520.
    EXPECT_EQ(HTTPUrl::encodeQueryText(L"http://127.0.0.1:5/ a%#"), L"http://127.0.0.1:5/%20a%25%23");
    EXPECT_EQ(HTTPUrl::encodeQueryText(nullptr), L"");
}

} // namespace

TEST(HTTPUrl, AVerbatimUrlGivesBackItsTextAsReceived)
{
    // The escapes here are ones a decode and re-encode would lose: %2F, %2B, %26 and %3D stand for
    // characters that toString writes plainly, and %7e would come back as "~".
    const wchar_t* text = L"https://upload.example.com/up/a%2Fb?upload_id=x%2By%26z%3D1&sig=%7e+k";
    TCRefPtr<HTTPUrl> url = HTTPUrl::parseVerbatim(text);
    ASSERT_TRUE(url);
    EXPECT_EQ(text, url->toString());
    EXPECT_TRUE(url->isHttps());
    EXPECT_EQ(L"upload.example.com", url->getHost());
    // A plus sign is not read as a space: "+k" stays "+k", beside the "+" that came from %2B.
    EXPECT_EQ(L"upload_id=x+y&z=1&sig=~+k", url->getQuery()); // the parts read as parse reads them
    // The ordinary parse re-encodes the decoded parts: another URL on the wire.
    EXPECT_NE(text, HTTPUrl::parse(text)->toString());
    // Appending makes it an ordinary URL again.
    url->appendQuery(L"page=2");
    // The received spelling is gone: the path's %2F is now a real separator and the query's %26 a
    // real "&". A URL whose exact text matters must not be appended to.
    EXPECT_EQ(L"https://upload.example.com/up/a/b?upload_id=x+y&z=1&sig=~+k&page=2", url->toString());
    EXPECT_FALSE(HTTPUrl::parseVerbatim(L"https://h/%zz"));
    EXPECT_FALSE(HTTPUrl::parseVerbatim(L"ftp://h/x"));
}
