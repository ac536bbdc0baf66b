/*
 * Maps a language tag to a code page number and the iconv encoding used for it. The lookup walks a
 * fixed table under one of two rule sets, which differ in the rows they see and in whether a tag
 * may match without its last part. No match, or a match whose encoding iconv cannot open, gives
 * kWindowsLatin1.
 */
#include "base/CodePageTable.h"

#include <iconv.h>

namespace {

// The number and the encoding name are separate data: iconv is opened by name. Rows with
// inCStyleTable false are visible only under the CharSystem rules.
struct Row {
    const char* language;
    CodePage codePage;
    bool inCStyleTable;
};

// Searched in this order; the first match wins.
constexpr Row kRows[] = {
    {"en-GB", {1252, "CP1252"}, true},  {"en", {1252, "CP1252"}, true},      {"fr", {1252, "CP1252"}, true},
    {"de", {1252, "CP1252"}, true},     {"ja", {932, "CP932"}, true},        {"nl", {1252, "CP1252"}, true},
    {"it", {1252, "CP1252"}, true},     {"es", {1252, "CP1252"}, true},      {"pt-PT", {1252, "CP1252"}, true},
    {"pt", {1252, "CP1252"}, true},     {"da", {1252, "CP1252"}, true},      {"fi", {1252, "CP1252"}, true},
    {"nb", {1252, "CP1252"}, true},     {"sv", {1252, "CP1252"}, true},      {"ko", {949, "CP949"}, true},
    {"zh-Hans", {936, "CP936"}, true},  {"zh-CN", {936, "CP936"}, false},    {"zh-SG", {936, "CP936"}, false},
    {"zh-Hant", {950, "CP950"}, true},  {"zh-HK", {950, "CP950"}, false},    {"zh-MO", {950, "CP950"}, false},
    {"zh-TW", {950, "CP950"}, false},   {"ru", {1251, "CP1251"}, true},      {"pl", {1250, "CP1250"}, true},
    {"tr", {1254, "ISO-8859-3"}, true}, {"uk", {1251, "CP1251"}, true},      {"ar", {1256, "CP1256"}, true},
    {"hr", {1250, "CP1250"}, true},     {"cs", {1250, "CP1250"}, true},      {"el", {1253, "CP1253"}, true},
    {"he", {1255, "CP1255"}, true},     {"ro", {1250, "ISO-8859-16"}, true}, {"sk", {1250, "CP1250"}, true},
    {"th", {874, "ISO-8859-11"}, true}, {"id", {1252, "UTF-8"}, true},       {"ms", {1252, "UTF-8"}, true},
    {"ca", {1252, "CP1252"}, true},     {"hu", {1250, "CP1250"}, true},      {"vi", {1258, "CP1258"}, true},
};

// Opens a converter from UTF-32LE just to see whether iconv knows the name, and closes it at once.
bool encodingAvailable(const char* encoding)
{
    iconv_t probe = iconv_open(encoding, "UTF-32LE");
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    return true;
}

} // namespace

CodePage codePageForLanguage(std::string_view language, CodePageRules rules)
{
    const bool charSystem = rules == CodePageRules::CharSystem;
    const size_t dash = language.rfind('-');
    // Drops only the last part: "zh-Hant-TW" becomes "zh-Hant". A tag without a dash stays whole.
    const std::string_view cut = dash == std::string_view::npos ? language : language.substr(0, dash);
    for (const Row& row : kRows) {
        if (!charSystem && !row.inCStyleTable)
            continue;
        // "ja-JP" finds the "ja" row under CharSystem rules, but CStyle wants the exact tag and
        // falls through to the default. The first matching row ends the search even when its
        // encoding is unavailable.
        if (row.language == language || (charSystem && row.language == cut))
            return encodingAvailable(row.codePage.encoding) ? row.codePage : kWindowsLatin1;
    }
    return kWindowsLatin1;
}
