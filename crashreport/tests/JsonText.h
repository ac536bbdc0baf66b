#pragma once

#include "rest/JSONParser.h"

#include <string>

namespace crashreporttest {

// A JSON text as the project's writer writes it, so that values compare as texts.
inline std::wstring canonicalJSON(const wchar_t* text)
{
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    return parser->parse(text)->toJSON();
}

inline cpplib::TCRefPtr<cpprestlib::Value> parseJSON(const wchar_t* text)
{
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    return parser->parse(text);
}

} // namespace crashreporttest
