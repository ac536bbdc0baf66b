#pragma once
#include <QString>

#include <string>
#include <string_view>

// A secret as a test keeps it: scrambled bytes, turned into text only to hand it over, so that the
// only copies a search of the process's memory can find are those the code under test made.
struct ScrambledSecret {
    static ScrambledSecret of(std::string_view plain);
    QString plain() const;
    // The wide form; the caller wipes it once handed over.
    std::wstring plainWide() const;

    std::string scrambledBytes;
};

// Whether the text is the secret (or, with prefixOnly, starts with it), without making its text.
bool sameAsSecret(const QString& text, const ScrambledSecret& secret, bool prefixOnly = false);

// Whether the secret is anywhere in the process's writable memory, as characters of the given
// width (2: QString, 4: wide text). The pattern is never built: each byte is unscrambled as it is
// compared.
bool inMemory(const ScrambledSecret& secret, size_t characterWidth = 2);
