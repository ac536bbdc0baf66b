/*
 * Writes JSON piece by piece through a caller's callback, allocating nothing itself and keeping
 * its state in the JsonEncodeContext. Each element first passes through beginElement, which puts
 * out the comma, the indentation and the name, and then sends its value. Containers are tracked by
 * a level and a per-level object flag, so begin and end calls must nest. Strings and binary data
 * can also be sent in parts between a begin and an end call. Zero means success; a callback's
 * error is passed back as it is, and what was written before it stays written.
 */
#include "crashreport/capture/JsonEncoder.h"

#include <cmath>
#include <cstring>

namespace nightjar {

namespace {

// The threshold lies below the chunk size plus the 16 spare bytes of the buffer: a put starts with
// at most 506 bytes pending, so even a 6-byte escape reaches only 512 of 528.
constexpr int kStringChunk = 512;
constexpr int kFlushThreshold = 507;
const char kHexDigits[] = "0123456789ABCDEF";

int addRaw(JsonEncodeContext* context, const char* data, int length)
{
    return context->write(data, length, context->userData);
}

int addText(JsonEncodeContext* context, const char* text) { return addRaw(context, text, int(strlen(text))); }

// Output collected on the stack and handed on in runs.
class PendingOutput {
public:
    explicit PendingOutput(JsonEncodeContext* context) : m_context(context) {}
    // Takes pieces no longer than the buffer. Bytes may stay pending after a successful return, so
    // the user must finish with flush(), since there is no destructor to do it.
    int put(const char* bytes, int length)
    {
        if (m_fill + length > int(sizeof m_buffer)) {
            if (const int error = flush())
                return error;
        }
        memcpy(m_buffer + m_fill, bytes, size_t(length));
        m_fill += length;
        return m_fill >= kFlushThreshold ? flush() : 0;
    }
    int flush()
    {
        // The fill is reset before the write, so a failed run is dropped and not sent again by a
        // later flush.
        const int fill = m_fill;
        m_fill = 0;
        return fill > 0 ? addRaw(m_context, m_buffer, fill) : 0;
    }

private:
    JsonEncodeContext* m_context;
    char m_buffer[kStringChunk + 16];
    int m_fill = 0;
};

// The length of the valid UTF-8 sequence at bytes (1 to 4), or 0 when it is not one.
int validSequenceLength(const unsigned char* bytes, int available)
{
    // C0 and C1 could only start overlong forms and F5 upwards would exceed U+10FFFF, so these
    // leads are refused along with stray continuation bytes.
    const unsigned char lead = bytes[0];
    int length;
    unsigned minimum;
    unsigned codePoint;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past the Unicode range and
    // the surrogates, none of which are valid UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// String content: escapes, and each byte of an invalid UTF-8 sequence as U+FFFD, so that a
// report always stays valid UTF-8.
int addEscapedChunk(JsonEncodeContext* context, const char* value, int length)
{
    PendingOutput out(context);
    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    for (int i = 0; i < length;) {
        const unsigned char c = bytes[i];
        int error = 0;
        switch (c) {
        case '"': error = out.put("\\\"", 2); break;
        case '\\': error = out.put("\\\\", 2); break;
        case '\b': error = out.put("\\b", 2); break;
        case '\t': error = out.put("\\t", 2); break;
        case '\n': error = out.put("\\n", 2); break;
        case '\f': error = out.put("\\f", 2); break;
        case '\r': error = out.put("\\r", 2); break;
        default:
            if (c < 0x20) {
                const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
                error = out.put(escaped, 6);
            } else {
                const int sequence = validSequenceLength(bytes + i, length - i);
                // Only the one offending byte is consumed, so decoding picks up again at the very
                // next byte. ED A0 80, an encoded surrogate, therefore yields three replacement
                // characters.
                if (sequence == 0) {
                    error = out.put("\\ufffd", 6);
                } else {
                    error = out.put(value + i, sequence);
                    // The shared increment below accounts for the last byte of the sequence.
                    i += sequence - 1;
                }
            }
        }
        if (error)
            return error;
        ++i;
    }
    return out.flush();
}

int addEscaped(JsonEncodeContext* context, const char* value, int length)
{
    // Pieces of at most 512 bytes, ending at a character boundary so that no sequence is split.
    for (int done = 0; done < length;) {
        int piece = length - done < kStringChunk ? length - done : kStringChunk;
        // Steps back while the byte after the piece is a continuation byte. For a 4-byte character
        // starting at offset 510, the piece shrinks from 512 to 510 and the character opens the
        // next piece. The limit of three steps keeps a cut piece at 509 bytes or more, so the loop
        // advances even through a run of bare continuation bytes.
        for (int back = 0; back < 3 && done + piece < length && (uint8_t(value[done + piece]) & 0xC0) == 0x80; ++back) {
            --piece;
        }
        if (const int error = addEscapedChunk(context, value + done, piece))
            return error;
        done += piece;
    }
    return 0;
}

int addQuotedEscapedString(JsonEncodeContext* context, const char* value, int length)
{
    if (const int error = addRaw(context, "\"", 1))
        return error;
    if (const int error = addEscaped(context, value, length))
        return error;
    return addRaw(context, "\"", 1);
}

// The comma, the indentation and the name before an element.
int beginElement(JsonEncodeContext* context, const char* name)
{
    // Level 0 is outside any container, so a top-level value needs no name. A name given inside an
    // array is ignored.
    const bool inObject = context->containerLevel > 0 && context->isObject[context->containerLevel];
    // Checked before anything is written, so a missing name leaves the output and the state as
    // they were.
    if (inObject && !name)
        return JsonErrorInvalidData;
    if (context->containerFirstEntry) {
        context->containerFirstEntry = false;
    } else if (const int error = addRaw(context, ",", 1)) {
        return error;
    }
    if (context->prettyPrint && context->containerLevel > 0) {
        if (const int error = addRaw(context, "\n", 1))
            return error;
        for (int i = 0; i < context->containerLevel; ++i) {
            if (const int error = addRaw(context, "    ", 4))
                return error;
        }
    }
    if (inObject) {
        if (const int error = addQuotedEscapedString(context, name, int(strlen(name))))
            return error;
        return context->prettyPrint ? addRaw(context, ": ", 2) : addRaw(context, ":", 1);
    }
    return 0;
}

int beginContainer(JsonEncodeContext* context, const char* name, bool isObject)
{
    // The level doubles as the index into isObject, so the depth limit is tested before the level
    // is raised, and before any output.
    if (context->containerLevel >= kJsonMaximumDepth)
        return JsonErrorCannotAddData;
    if (const int error = beginElement(context, name))
        return error;
    // The level goes up only after beginElement, which must still see the parent to decide on the
    // comma and the name.
    context->containerLevel++;
    context->isObject[context->containerLevel] = isObject;
    context->containerFirstEntry = true;
    return addRaw(context, isObject ? "{" : "[", 1);
}

char* writeUnsigned(char* out, uint64_t value)
{
    // 20 digits hold the largest 64-bit value, 18446744073709551615. They come out lowest first
    // and are copied back in reverse; no terminator is added, and the returned pointer marks the
    // end.
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

const char* jsonStringForError(int error)
{
    switch (error) {
    case JsonErrorInvalidCharacter: return "Invalid character";
    case JsonErrorCannotAddData: return "Cannot add data";
    case JsonErrorIncompleteData: return "Incomplete data";
    case JsonErrorInvalidData: return "Invalid data";
    default: return "(unknown error)";
    }
}

void jsonBeginEncode(JsonEncodeContext* context, bool prettyPrint, JsonWriteCallback write, void* userData)
{
    memset(context, 0, sizeof *context);
    context->write = write;
    context->userData = userData;
    context->prettyPrint = prettyPrint;
    context->containerFirstEntry = true;
}

int jsonEndEncode(JsonEncodeContext* context)
{
    int result = 0;
    // Goes on closing after an error, so the last error is the one reported. The loop ends even if
    // every write fails, because jsonEndContainer lowers the level before it writes.
    while (context->containerLevel > 0) {
        if (const int error = jsonEndContainer(context))
            result = error;
    }
    return result;
}

int jsonBeginObject(JsonEncodeContext* context, const char* name) { return beginContainer(context, name, true); }

int jsonBeginArray(JsonEncodeContext* context, const char* name) { return beginContainer(context, name, false); }

int jsonEndContainer(JsonEncodeContext* context)
{
    // With nothing open this is a successful no-op.
    if (context->containerLevel <= 0)
        return 0;
    const bool isObject = context->isObject[context->containerLevel];
    // The flag is still set only if no element was added; an empty container then closes on the
    // same line, as {} or [].
    const bool wasEmpty = context->containerFirstEntry;
    context->containerLevel--;
    // The container just closed is itself an entry of its parent, so the next sibling needs a
    // comma.
    context->containerFirstEntry = false;
    if (context->prettyPrint && !wasEmpty) {
        if (const int error = addRaw(context, "\n", 1))
            return error;
        for (int i = 0; i < context->containerLevel; ++i) {
            if (const int error = addRaw(context, "    ", 4))
                return error;
        }
    }
    return addRaw(context, isObject ? "}" : "]", 1);
}

int jsonAddBooleanElement(JsonEncodeContext* context, const char* name, bool value)
{
    if (const int error = beginElement(context, name))
        return error;
    return addText(context, value ? "true" : "false");
}

int jsonAddFloatingPointElement(JsonEncodeContext* context, const char* name, double value)
{
    if (const int error = beginElement(context, name))
        return error;
    // JSON has no notation for NaN or the infinities.
    if (!std::isfinite(value))
        return addText(context, "null");
    char text[40];
    return addRaw(context, text, formatFloatingPoint(value, 7, text, sizeof text));
}

int jsonAddIntegerElement(JsonEncodeContext* context, const char* name, int64_t value)
{
    if (const int error = beginElement(context, name))
        return error;
    char text[24];
    char* out = text;
    if (value < 0)
        *out++ = '-';
    // Negating in unsigned arithmetic avoids signed overflow for the lowest int64_t, whose
    // magnitude, 9223372036854775808, does not fit the signed type.
    out = writeUnsigned(out, value < 0 ? 0 - uint64_t(value) : uint64_t(value));
    return addRaw(context, text, int(out - text));
}

int jsonAddUIntegerElement(JsonEncodeContext* context, const char* name, uint64_t value)
{
    if (const int error = beginElement(context, name))
        return error;
    char text[24];
    return addRaw(context, text, int(writeUnsigned(text, value) - text));
}

int jsonAddNullElement(JsonEncodeContext* context, const char* name)
{
    if (const int error = beginElement(context, name))
        return error;
    return addText(context, "null");
}

int jsonAddStringElement(JsonEncodeContext* context, const char* name, const char* value, int length)
{
    if (!value)
        return jsonAddNullElement(context, name);
    if (const int error = beginElement(context, name))
        return error;
    // A negative length means the text is null-terminated.
    return addQuotedEscapedString(context, value, length < 0 ? int(strlen(value)) : length);
}

int jsonAddDataElement(JsonEncodeContext* context, const char* name, const char* value, int length)
{
    if (const int error = jsonBeginDataElement(context, name))
        return error;
    if (const int error = jsonAppendDataElement(context, value, length))
        return error;
    return jsonEndDataElement(context);
}

int jsonAddUUIDElement(JsonEncodeContext* context, const char* name, const unsigned char* uuid)
{
    if (!uuid)
        return jsonAddNullElement(context, name);
    if (const int error = beginElement(context, name))
        return error;
    // Two quotes, 32 hex digits and 4 hyphens make exactly 38 characters; there is no terminator.
    char text[38];
    char* out = text;
    *out++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kHexDigits[uuid[i] >> 4];
        *out++ = kHexDigits[uuid[i] & 0xF];
    }
    *out++ = '"';
    return addRaw(context, text, int(out - text));
}

// Inserts ready-made JSON. Only the first non-blank character is checked and the rest is copied
// unchanged, without new indentation, so the caller must pass one complete, valid value.
int jsonAddJSONElement(JsonEncodeContext* context, const char* name, const char* json, int length)
{
    if (!json)
        return jsonAddNullElement(context, name);
    if (length < 0)
        length = int(strlen(json));
    int first = 0;
    while (first < length && isBlank(json[first]))
        ++first;
    // Empty or blank text is refused before beginElement, which would otherwise leave a name or
    // comma with no value behind it.
    if (first == length)
        return JsonErrorInvalidData;
    switch (json[first]) {
    case '"':
    case '-':
    case '[':
    case '{':
    case 'f':
    case 'n':
    case 't':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': break;
    default: return JsonErrorInvalidData;
    }
    if (const int error = beginElement(context, name))
        return error;
    return addRaw(context, json, length);
}

// The context does not note that a string is open: until jsonEndStringElement, only append calls
// may follow, or another element would land inside the quotes.
int jsonBeginStringElement(JsonEncodeContext* context, const char* name)
{
    if (const int error = beginElement(context, name))
        return error;
    return addRaw(context, "\"", 1);
}

int jsonAppendStringElement(JsonEncodeContext* context, const char* value, int length)
{
    // Each call is decoded by itself, so a UTF-8 sequence split between two calls comes out as
    // replacement characters.
    return addEscaped(context, value, length);
}

int jsonEndStringElement(JsonEncodeContext* context) { return addRaw(context, "\"", 1); }

int jsonBeginDataElement(JsonEncodeContext* context, const char* name) { return jsonBeginStringElement(context, name); }

int jsonAppendDataElement(JsonEncodeContext* context, const char* value, int length)
{
    // Each byte becomes two hex digits (0x3F gives 3F), which need no escaping, so the data may be
    // split between calls at any byte.
    PendingOutput out(context);
    for (int i = 0; i < length; ++i) {
        const auto byte = uint8_t(value[i]);
        const char pair[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        if (const int error = out.put(pair, 2))
            return error;
    }
    return out.flush();
}

int jsonEndDataElement(JsonEncodeContext* context) { return jsonEndStringElement(context); }

// Formats in scientific notation without trailing zeros, leaving out an exponent of 0: with 7
// digits, 1234.5 gives 1.2345e+3, 100 gives 1e+2 and 5 gives 5. Zero of either sign gives 0.
int formatFloatingPoint(double value, int significantDigits, char* buffer, int size)
{
    char text[48];
    char* out = text;
    if (std::isnan(value)) {
        out = stpcpy(text, "nan");
    } else if (std::isinf(value)) {
        out = stpcpy(text, value < 0 ? "-inf" : "inf");
    } else if (value == 0) {
        *out++ = '0';
    } else {
        if (value < 0) {
            *out++ = '-';
            value = -value;
        }
        if (significantDigits < 1)
            significantDigits = 1;
        // Sixteen digits keep the scaled mantissa below 10^17, well within uint64_t.
        if (significantDigits > 16)
            significantDigits = 16;
        int exponent = int(std::floor(std::log10(value)));
        // The power of ten of a subnormal number is no double (it would be 0): scale the value first.
        const int scale = exponent < -300 ? 300 : 0;
        // For 1e-310 the value is first raised to 1e-10 and then divided by 10^-10, giving a
        // mantissa near 1.
        double mantissa = value * std::pow(10.0, scale) / std::pow(10.0, exponent + scale);
        // The rounding in log10 and pow can leave the exponent one off near a power of ten; this
        // brings the mantissa back to one leading digit.
        if (mantissa > 9.999999999999998) {
            ++exponent;
            mantissa /= 10;
        } else if (mantissa < 1) {
            --exponent;
            mantissa *= 10;
        }
        // The digits, rounded half up; a carry into an extra digit moves the exponent.
        uint64_t digits = uint64_t(mantissa * std::pow(10.0, significantDigits - 1) + 0.5);
        uint64_t limit = 1;
        for (int i = 0; i < significantDigits; ++i)
            limit *= 10;
        // 9.9999999 at 7 digits rounds to 10000000, which reaches the limit; it becomes 1000000
        // with exponent 1 and prints as 1e+1.
        if (digits >= limit) {
            digits /= 10;
            ++exponent;
        }
        char reversed[20];
        int count = 0;
        for (int i = 0; i < significantDigits; ++i) {
            reversed[count++] = char('0' + digits % 10);
            digits /= 10;
        }
        *out++ = reversed[--count];
        char* point = out;
        *out++ = '.';
        while (count > 0)
            *out++ = reversed[--count];
        // Trimming stops at the point, which is then dropped too if no decimals are left.
        while (out > point + 1 && out[-1] == '0')
            --out;
        if (out == point + 1)
            out = point;
        if (exponent != 0) {
            *out++ = 'e';
            *out++ = exponent < 0 ? '-' : '+';
            out = writeUnsigned(out, uint64_t(exponent < 0 ? -exponent : exponent));
        }
    }
    const int length = int(out - text);
    // The terminator needs room as well. Text that does not fit is not cut short: the buffer is
    // left untouched and 0 returned.
    if (length >= size)
        return 0;
    memcpy(buffer, text, size_t(length));
    buffer[length] = '\0';
    return length;
}

} // namespace nightjar
