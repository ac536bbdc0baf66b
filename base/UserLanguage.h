#pragma once
#include <string>

// The user's language as a tag such as "pt-BR" (at most 79 characters), from the first of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty. Read once per process.
const std::string& userLanguage();

// One locale value ("pt_BR.UTF-8@euro", or a LANGUAGE list "pt_BR:pt") as a language tag:
// the first entry, without code set and modifier, "_" turned into "-". "C" and "POSIX" are
// English; an empty value gives an empty tag.
std::string languageTagFromLocale(const char* value);
