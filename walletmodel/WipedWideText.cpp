/*
 * Holds a secret as NUL-terminated wide characters in a buffer sized before it is filled, since
 * growing it would leave an unwiped copy behind, and overwrites it on destruction.
 */
#include "walletmodel/WipedWideText.h"

#include "base/SecureWipe.h"

#include <algorithm>

WipedWideText::WipedWideText(const QString& text)
{
    // A UTF-16 unit yields at most one wide character; with a 32-bit wchar_t a surrogate pair
    // yields one for two, hence the shrink afterwards.
    m_chars.resize(static_cast<size_t>(text.size()) + 1, L'\0');
    const qsizetype written = text.toWCharArray(m_chars.data());
    m_chars.resize(static_cast<size_t>(written) + 1);
    m_chars.back() = L'\0';
}

WipedWideText WipedWideText::byteForm(const QString& text, size_t limit)
{
    QByteArray bytes = text.toUtf8();
    WipedWideText form;
    const size_t count = std::min(static_cast<size_t>(bytes.size()), limit);
    form.m_chars.reserve(count + 1);
    // The bytes C3 A9 become the characters 0x00C3 and 0x00A9; without the unsigned cast they
    // could turn negative. The limit may cut inside a UTF-8 sequence.
    for (size_t i = 0; i < count; ++i)
        form.m_chars.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[static_cast<qsizetype>(i)])));
    form.m_chars.push_back(L'\0');
    cpplib::secureWipe(bytes.data(), static_cast<size_t>(bytes.size()));
    return form;
}

WipedWideText::~WipedWideText()
{
    if (!m_chars.empty())
        cpplib::secureWipe(m_chars.data(), m_chars.size() * sizeof(wchar_t));
}

bool WipedWideText::hasCharacterAboveBmp() const
{
    return std::any_of(m_chars.begin(), m_chars.end(), [](wchar_t c) { return static_cast<uint32_t>(c) > 0xFFFF; });
}
