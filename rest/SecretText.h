#pragma once
#include <string>

namespace cpprestlib {

// A token, secret or code verifier: its characters are wiped when the text is replaced or freed.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::wstring text) : m_text(std::move(text)) {}
    SecretText(const SecretText& other) : m_text(other.m_text) {}
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(std::wstring text);
    ~SecretText() { wipe(); }

    const std::wstring& text() const { return m_text; }
    const wchar_t* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }

private:
    void wipe();
    std::wstring m_text;
};

} // namespace cpprestlib
