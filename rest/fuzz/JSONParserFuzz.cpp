// Parses arbitrary bytes the way a reply body is parsed: UTF-8 to wide text, then the parser.
// Besides not crashing, whatever parses must be written as JSON that converts to UTF-8 and
// parses again, and rewriting must settle: the first rounds may still change the text (a real
// written as 2.00 is read back as the integer 2), later ones must not.
#include "base/UnicodeConversions.h"
#include "rest/JSONParser.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using cpplib::TCRefPtr;
using cpprestlib::JSONParser;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "JSON fuzz check failed: %s\n", what);
        std::abort();
    }
}

std::wstring rewrite(JSONParser& parser, const std::wstring& json)
{
    try {
        return parser.parse(json.c_str())->toJSON();
    } catch (const JSONParser::JSONParserException&) {
        require(false, "the writer's output does not parse");
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    const std::wstring text = utf8ToWString(reinterpret_cast<const char*>(data), int(size));
    TCRefPtr<JSONParser> parser(new JSONParser);
    std::wstring json;
    try {
        json = parser->parse(text.c_str())->toJSON();
    } catch (const JSONParser::JSONParserException&) {
        return 0;
    }

    int utf8Bytes = 0;
    require(wideToUtf8(json.c_str(), int(json.size()), nullptr, 0, &utf8Bytes), "the writer's output is not UTF-8");

    constexpr int rounds = 3;
    for (int i = 0; i < rounds; ++i) {
        std::wstring next = rewrite(*parser, json);
        if (next == json)
            return 0;
        json = std::move(next);
    }
    require(false, "rewriting the text does not settle");
    return 0;
}
