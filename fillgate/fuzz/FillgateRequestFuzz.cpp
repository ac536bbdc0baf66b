// Fuzzes the Fillgate server's answer to a request line: any bytes must get a well-formed answer.
#include "fillgate/FillgateLoginInfos.h"
#include "fillgate/FillgateResponder.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One live record under 0x1f, replaced on every run, so that "GET /getFillgateInfo/1f" takes
    // the record path and the table does not grow.
    static FillgateLoginInfos loginInfos({}, [] { return uint64_t(0x1f); });
    static const FillgateResponder responder(loginInfos, QStringLiteral(":/bundle"));
    loginInfos.addUrl("https://example.com/", "user", "password");

    const FillgateAnswer answer = responder.answer(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string header = answer.header();
    if (header.compare(0, 17, "HTTP/1.1 200 OK\r\n") != 0 || header.find("\r\n\r\n") != header.size() - 4)
        std::abort();
    if (header.find("Content-Length: " + std::to_string(answer.body.size()) + "\r\n") == std::string::npos)
        std::abort();
    return 0;
}
