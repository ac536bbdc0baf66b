#pragma once

#include <cstdint>

namespace nightjar {

// A streaming JSON encoder that allocates nothing: crash reports and the crash-state file are
// written through it at crash time. Output goes to a callback in runs of bytes.

enum JsonEncoderError {
    JsonErrorNone = 0,
    JsonErrorInvalidCharacter = 1,
    JsonErrorCannotAddData = 2,
    JsonErrorIncompleteData = 3,
    JsonErrorInvalidData = 4,
};

// Receives a run of bytes; returns 0 or an error code.
using JsonWriteCallback = int (*)(const char* data, int length, void* userData);

constexpr int kJsonMaximumDepth = 200;

struct JsonEncodeContext {
    JsonWriteCallback write;
    void* userData;
    int containerLevel;
    bool isObject[kJsonMaximumDepth + 1];
    bool containerFirstEntry;
    bool prettyPrint;
};

const char* jsonStringForError(int error);

void jsonBeginEncode(JsonEncodeContext* context, bool prettyPrint, JsonWriteCallback write, void* userData);
// Closes every open container.
int jsonEndEncode(JsonEncodeContext* context);

// Names are written inside objects only; inside an object an absent name is error 4.
int jsonBeginObject(JsonEncodeContext* context, const char* name);
int jsonBeginArray(JsonEncodeContext* context, const char* name);
int jsonEndContainer(JsonEncodeContext* context);

int jsonAddBooleanElement(JsonEncodeContext* context, const char* name, bool value);
// Seven significant digits; NaN and infinities, which JSON cannot hold, as null.
int jsonAddFloatingPointElement(JsonEncodeContext* context, const char* name, double value);
int jsonAddIntegerElement(JsonEncodeContext* context, const char* name, int64_t value);
int jsonAddUIntegerElement(JsonEncodeContext* context, const char* name, uint64_t value);
int jsonAddNullElement(JsonEncodeContext* context, const char* name);
// An absent value is null; a length below 0 measures the text.
int jsonAddStringElement(JsonEncodeContext* context, const char* name, const char* value, int length);
// Two upper-case hexadecimal digits per byte, as a string.
int jsonAddDataElement(JsonEncodeContext* context, const char* name, const char* value, int length);
// 8-4-4-4-12 upper-case hexadecimal digits, as a string; an absent UUID is null.
int jsonAddUUIDElement(JsonEncodeContext* context, const char* name, const unsigned char* uuid);
// Raw JSON text, tested first: absent is null; empty, blank or starting with anything but a
// quote, minus, digit, bracket, brace, f, n or t is error 4.
int jsonAddJSONElement(JsonEncodeContext* context, const char* name, const char* json, int length);

// A string or data element written in pieces.
int jsonBeginStringElement(JsonEncodeContext* context, const char* name);
int jsonAppendStringElement(JsonEncodeContext* context, const char* value, int length);
int jsonEndStringElement(JsonEncodeContext* context);
int jsonBeginDataElement(JsonEncodeContext* context, const char* name);
int jsonAppendDataElement(JsonEncodeContext* context, const char* value, int length);
int jsonEndDataElement(JsonEncodeContext* context);

// The text of a floating-point number with at most significantDigits digits (7 for reports, 16
// for exception descriptions), NUL-terminated; "nan", "inf" and "-inf" for the others. Returns
// the length.
int formatFloatingPoint(double value, int significantDigits, char* buffer, int size);

} // namespace nightjar
