// Random bytes split into strings, doubles (NaN and infinities included) and raw JSON texts are
// written through the crash-time encoder; the document must always parse with the project's
// parser, since a report that does not parse loses the crash it describes.
#include "base/UnicodeConversions.h"
#include "crashreport/capture/JsonEncoder.h"
#include "rest/JSONParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int append(const char* data, int length, void* userData)
{
    static_cast<std::string*>(userData)->append(data, size_t(length));
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string out;
    nightjar::JsonEncodeContext context;
    nightjar::jsonBeginEncode(&context, false, append, &out);
    nightjar::jsonBeginObject(&context, nullptr);
    size_t position = 0;
    int element = 0;
    while (position < size) {
        // One byte chooses the kind and the length of the next piece.
        const uint8_t control = data[position++];
        const size_t length = std::min<size_t>(control >> 2, size - position);
        const char* piece = reinterpret_cast<const char*>(data + position);
        position += length;
        char name[16];
        snprintf(name, sizeof name, "e%d", element++);
        switch (control & 3) {
        case 0: nightjar::jsonAddStringElement(&context, name, piece, int(length)); break;
        case 1: {
            double value = 0;
            memcpy(&value, piece, std::min(length, sizeof value));
            nightjar::jsonAddFloatingPointElement(&context, name, value);
            break;
        }
        case 2: nightjar::jsonAddJSONElement(&context, name, "[1,\"x\",{\"a\":null}]", -1); break;
        case 3:
            nightjar::jsonBeginArray(&context, name);
            nightjar::jsonAddDataElement(&context, nullptr, piece, int(length));
            nightjar::jsonEndContainer(&context);
            break;
        }
    }
    nightjar::jsonEndEncode(&context);

    std::wstring text;
    if (!assignUtf8ToWString(out.data(), int(out.size()), text)) {
        fprintf(stderr, "encoder output is not UTF-8\n");
        abort();
    }
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    try {
        parser->parse(text.c_str());
    } catch (const cpprestlib::JSONParser::JSONParserException&) {
        fprintf(stderr, "encoder output does not parse: %s\n", out.c_str());
        abort();
    }
    return 0;
}
