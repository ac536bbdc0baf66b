#pragma once
#include <QString>

#include <vector>

// A secret (password, reset key) as the NUL-terminated wide text the engine takes; the
// characters are wiped when it goes.
class WipedWideText {
public:
    explicit WipedWideText(const QString& text);
    // The UTF-8 bytes of the text, each taken as one character, as the C library's multibyte
    // conversion of the original platform read typed passwords; at most `limit` characters.
    static WipedWideText byteForm(const QString& text, size_t limit);
    WipedWideText(WipedWideText&& other) noexcept = default;
    WipedWideText(const WipedWideText&) = delete;
    WipedWideText& operator=(const WipedWideText&) = delete;
    ~WipedWideText();

    const wchar_t* c_str() const { return m_chars.data(); }
    bool operator==(const WipedWideText& other) const { return m_chars == other.m_chars; }
    // Whether a character lies above U+FFFF.
    bool hasCharacterAboveBmp() const;

private:
    WipedWideText() = default;
    std::vector<wchar_t> m_chars;
};
