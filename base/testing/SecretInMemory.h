#pragma once
#include <QString>

#include <string>
#include <string_view>

// A secret as a test keeps it: scrambled bytes, turned into text only to hand it over, so that the
// only copies a search of the process's memory can find are those the code under test made.
struct ScrambledSecret {
    static ScrambledSecret of(std::string_view plain);
    QString plain() const;

    std::string scrambledBytes;
};

// Whether the text is the secret (or, with prefixOnly, starts with it), without making its text.
bool sameAsSecret(const QString& text, const ScrambledSecret& secret, bool prefixOnly = false);

// Whether the UTF-16 form of the secret is anywhere in the process's writable memory. The pattern
// is never built: each byte is unscrambled as it is compared.
bool inMemory(const ScrambledSecret& secret);
