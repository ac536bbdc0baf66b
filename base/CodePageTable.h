#pragma once
#include <string_view>

// A code page: its Windows number and the iconv name of the encoding used for it.
struct CodePage {
    int number;
    const char* encoding;
};

constexpr int kUtf8CodePage = 65001;
constexpr CodePage kWindowsLatin1 = {1252, "CP1252"};

enum class CodePageRules {
    // The character-set service: 39 rows, matching the full tag or the tag cut at its last "-".
    CharSystem,
    // The C-style functions: 34 rows (no regional Chinese tags), full tag only.
    CStyle,
};

// The first matching row, or Windows Latin 1 when none matches or its encoding is missing.
CodePage codePageForLanguage(std::string_view language, CodePageRules rules);
