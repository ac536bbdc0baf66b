#pragma once

namespace cpplib {

// One text held as wide, narrow (the user's code page) or UTF-16; the other forms are made on
// demand and kept until the next set or clear.
class StringBuffer {
public:
    StringBuffer() = default;
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;
    ~StringBuffer();

    void setWide(const wchar_t* text);
    void setNarrow(const char* text);
    void setUtf16(const char16_t* text);

    // Null when nothing is held; a shared empty text when the conversion yields nothing.
    const wchar_t* getWide();
    const char* getNarrow();
    void clear();

private:
    wchar_t* m_wide = nullptr;
    char* m_narrow = nullptr;
    char16_t* m_utf16 = nullptr;
};

} // namespace cpplib
