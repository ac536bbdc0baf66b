#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DBWallet {

// A growable text that holds either bytes or wide characters and converts between them on
// demand: bytes are UTF-8 (or, when asked, the user's code page through the platform character
// service) with line breaks as a single 0x0A; wide text has CR LF line ends. The WBXML writer
// builds documents in it and the reader hands field values over in it.
class TextBuffer {
public:
    enum class Mode { Empty, Bytes, Wide };

    // utf8 false: conversions go through the platform character service.
    explicit TextBuffer(bool utf8 = true) : m_utf8(utf8) {}

    void appendWide(const wchar_t* text, size_t length);
    void appendWideText(const wchar_t* text);
    void appendBytes(const char* bytes, size_t length);
    void appendByte(uint8_t byte);
    // Lowercase hexadecimal without leading zeros, in the current mode (wide when empty).
    void appendHex32(uint32_t value);
    // The high half without leading zeros, then the low half padded to 8 digits; only the low
    // half when the high half is 0.
    void appendHex64(uint64_t value);

    // The content in that form (the buffer switches to it); always terminated.
    const wchar_t* wideText();
    const char* bytes();

    Mode mode() const { return m_mode; }
    // Units of the current mode.
    size_t length() const { return m_length; }
    // Bytes of the current content; a wide unit counts as sizeof(wchar_t) bytes.
    size_t byteLength() const;

    // Hexadecimal digits from the read position; the position moves past the first character
    // that is not a digit.
    void readHex32(uint32_t& value);
    // The whole content as hexadecimal: all but the last 8 digits are the high half.
    void readHex64(uint64_t& value);
    // Copies count bytes from the read position of a byte buffer and moves past them; false,
    // copying nothing, when fewer remain or the buffer holds wide text.
    bool readBytes(void* destination, size_t count);

    void clear();

private:
    template <class Unit>
    static void reserveFor(std::vector<Unit>& units, size_t needed);
    void switchToBytes();
    void switchToWide();
    // The character at the read position in either mode, or -1 past the end.
    long charAt(size_t position) const;

    std::vector<char> m_bytes;   // holds length + 1 units in byte mode
    std::vector<wchar_t> m_wide; // holds length + 1 units in wide mode
    Mode m_mode = Mode::Empty;
    size_t m_length = 0;
    size_t m_readPosition = 0;
    bool m_utf8;
};

} // namespace DBWallet
