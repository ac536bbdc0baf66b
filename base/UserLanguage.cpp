/*
 * Derives one language tag from the process's locale variables: userLanguage picks the variable,
 * and languageTagFromLocale cuts and rewrites its value.
 */
#include "base/UserLanguage.h"

#include <cstdlib>

namespace {
constexpr size_t kMaxLanguageTag = 79;
}

std::string languageTagFromLocale(const char* value)
{
    std::string tag = value ? value : "";
    tag = tag.substr(0, tag.find(':'));
    // Whichever mark comes first ends the name: "pt_BR.UTF-8@euro" leaves "pt_BR". With neither
    // mark the search gives npos and substr keeps the whole text.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX")
        return "en";
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag.substr(0, kMaxLanguageTag);
}

const std::string& userLanguage()
{
    static const std::string language = [] {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            if (value && *value)
                return languageTagFromLocale(value);
        }
        return std::string();
    }();
    return language;
}
