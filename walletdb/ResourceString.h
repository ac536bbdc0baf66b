#pragma once
#include <memory>

namespace DBWallet {

// A localized text found by its resource key, loaded on first use. Not safe for concurrent
// first use; callers that share one guard it.
class ResourceString {
public:
    // The key is not copied: it must outlive the holder (keys are literals).
    explicit ResourceString(const wchar_t* key) : m_key(key) {}
    ResourceString(const ResourceString&) = delete;
    ResourceString& operator=(const ResourceString&) = delete;

    const wchar_t* key() const { return m_key; }
    // The localized text, or null when the key has no text.
    const wchar_t* text();
    // Replaces the text by a copy of the given one.
    void assign(const wchar_t* text);

private:
    const wchar_t* m_key;
    std::unique_ptr<wchar_t[]> m_text;
};

} // namespace DBWallet
