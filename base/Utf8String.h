#pragma once

namespace platformlibposix {

// One text held as wide or UTF-8; the other form is made on demand and kept.
class Utf8String {
public:
    Utf8String() = default;
    Utf8String(const Utf8String&) = delete;
    Utf8String& operator=(const Utf8String&) = delete;
    ~Utf8String();

    void setWide(const wchar_t* text);
    void setUtf8(const char* text);
    // Null when nothing is held or the text cannot be converted.
    const wchar_t* getWide();
    const char* getUtf8();
    void clear();

private:
    wchar_t* m_wide = nullptr;
    char* m_utf8 = nullptr;
};

} // namespace platformlibposix
