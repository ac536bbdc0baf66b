/*
 * Checks how requests and responses keep headers, status and body, and how method codes map to
 * names. Each message is built around a reference-counted HTTPUrl, for which the url helper
 * supplies an https one with the path "/" and a host chosen by the test.
 */
#include "base/http/HTTPRequest.h"
#include "base/http/HTTPResponse.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;

namespace {

TCRefPtr<HTTPUrl> url(const wchar_t* host)
{
    return TCRefPtr<HTTPUrl>(new HTTPUrl(true, host, L"/", nullptr, nullptr));
}

TEST(HTTPMessage, HeadersAreMatchedExactlyAndJoinedWhenAdded)
{
    HTTPResponse message(url(L"h"), 200, L"OK");
    message.addHeader(L"Accept", L"a");
    message.addHeader(L"Accept", L"b");
    EXPECT_EQ(message.getHeader(L"Accept"), L"a, b");
    // Lookup is case-sensitive, although HTTP treats field names as case-insensitive, so a caller
    // must use the spelling that was stored.
    EXPECT_EQ(message.getHeader(L"accept"), L"");
    message.setHeader(L"Accept", L"c");
    EXPECT_EQ(message.getHeader(L"Accept"), L"c");
    EXPECT_EQ(message.getHeader(L"Missing"), L"");
}

TEST(HTTPMessage, HeadersIterateInNameOrder)
{
    HTTPResponse message(url(L"h"), 404, nullptr);
    message.setHeader(L"Content-Length", L"31");
    message.setHeader(L"Connection", L"close");
    message.setHeader(L"ETag", L"x");
    std::wstring names;
    for (auto it = message.headersBegin(); it != message.headersEnd(); ++it)
        names += it->first + L";";
    // The order is that of the names, not of insertion: "Connection" precedes "Content-Length"
    // because "n" sorts before "t" at the fourth letter.
    EXPECT_EQ(names, L"Connection;Content-Length;ETag;");
    EXPECT_EQ(message.getStatusCode(), 404u);
    EXPECT_EQ(message.getStatusText(), L"");
}

TEST(HTTPRequest, CarriesHostOfItsUrlAndCopiesItsBody)
{
    HTTPRequest request(HTTPMethod::PATCH, url(L"graph.example:8443"));
    EXPECT_EQ(request.getMethod(), 5u);
    EXPECT_EQ(request.getHeader(L"Host"), L"graph.example:8443");
    EXPECT_TRUE(request.getBody().empty());

    uint8_t bytes[] = {1, 2, 3};
    ByteBuffer body(bytes, 3);
    request.setBody(body);
    // Changing the caller's buffer after setBody proves the copy: the request still starts with 1,
    // not 9.
    body.data()[0] = 9;
    EXPECT_EQ(request.getBody().size(), 3u);
    EXPECT_EQ(request.getBody().data()[0], 1);
}

TEST(HTTPRequest, MethodNames)
{
    const char* expected[] = {"GET", "PUT", "POST", "HEAD", "DELETE", "PATCH", "OPTIONS"};
    for (uint32_t code = 0; code < 7; ++code)
        EXPECT_STREQ(httpMethodName(code), expected[code]);
    EXPECT_EQ(httpMethodName(7), nullptr);
}

} // namespace
