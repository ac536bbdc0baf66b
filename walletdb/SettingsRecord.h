#pragma once
#include "walletdb/blockfile/LittleEndian.h"

#include <cstdint>

namespace DBWallet {

class DBAccess;

// The wallet's settings record: at most 172 bytes, little-endian, at the start of the block
// file's application area. Older format versions store a shorter record, read zero-filled.
class SettingsRecord {
public:
    static constexpr uint32_t SIZE = 172;

    // Byte offsets.
    static constexpr uint32_t LENGTH = 0;
    static constexpr uint32_t VERSION = 2;
    static constexpr uint32_t CATEGORY_MARKER = 4;
    static constexpr uint32_t LOCK_TIME = 8;
    static constexpr uint32_t FLAGS = 12;
    static constexpr uint32_t RETRY_COUNT = 14;
    static constexpr uint32_t LOCKOUT_DURATION = 16;
    static constexpr uint32_t CATEGORY_SECTION = 20;
    static constexpr uint32_t CARD_SECTION = 22;
    static constexpr uint32_t SECOND_CARD_SECTION = 24;
    static constexpr uint32_t CATEGORY_FORMAT = 26;
    static constexpr uint32_t BACKGROUND_COLOUR = 28;
    static constexpr uint32_t SETTINGS_SECTION = 32;
    static constexpr uint32_t PASSWORD_CHECK = 36;
    static constexpr uint32_t PASSWORD_CHECK_SIZE = 40;
    static constexpr uint32_t INACTIVITY_TIMEOUT = 76;
    static constexpr uint32_t ENCRYPTION_TYPE = 80;
    static constexpr uint32_t SECOND_ENCRYPTION_TYPE = 82;
    static constexpr uint32_t CREATION_TIME = 84;
    static constexpr uint32_t CREATION_RANDOM = 92;
    static constexpr uint32_t PASSWORD_SET_TIME = 96;
    static constexpr uint32_t PASSWORD_HINT = 100;
    static constexpr uint32_t PASSWORD_HINT_UNITS = 32;
    static constexpr uint32_t NO_PASSWORD_REMINDER_OFF = 164;
    static constexpr uint32_t CARD_DISPLAY_OPTIONS = 166;
    // Seven 2-bit display options; bits 14-15 belong to whoever holds the value.
    static constexpr uint16_t CARD_DISPLAY_STORED_BITS = 0x3FFF;
    static constexpr uint32_t KEY_RECORD_SECTION = 168;

    // Flags word bits.
    static constexpr uint16_t FLAG_PASSWORD_HASH = 0x0001;
    static constexpr uint16_t FLAG_CARDS_ENCRYPTED = 0x0002;
    static constexpr uint16_t FLAG_LOCK_AFTER_FAILURES = 0x0004;
    static constexpr uint16_t FLAG_CLOSE_ON_TIMEOUT = 0x0008;
    static constexpr uint16_t FLAG_BACKGROUND_TEXTURE = 0x0010;
    static constexpr uint16_t FLAG_BACKGROUND_COLOUR = 0x0020;
    static constexpr uint16_t FLAG_NO_PASSWORD = 0x0040;
    // The card section's words are stored complemented (also kept from the local record when a
    // sync copies settings).
    static constexpr uint16_t FLAG_CARDS_COMPLEMENTED = 0x0080;
    static constexpr uint16_t FLAG_SECOND_CARDS_COMPLEMENTED = 0x0100;
    // The encryption type is the word at SECOND_ENCRYPTION_TYPE.
    static constexpr uint16_t FLAG_SECOND_ENCRYPTION_TYPE = 0x0200;
    static constexpr uint16_t FLAG_NO_RESET_REMINDER = 0x0400;

    // Bytes stored for a format version (84, 96, 164, 168 or 172); 0 outside 1 to 13.
    [[nodiscard]] static uint32_t sizeForVersion(uint32_t version);

    // Reads `length` bytes (at most 172) of the application area into a zeroed record. On a
    // failure the record is left all zeros and the block file's code is returned.
    [[nodiscard]] uint32_t read(const DBAccess& file, uint32_t length = SIZE);
    // Writes the first `length` bytes (at most 172) to the application area.
    [[nodiscard]] uint32_t write(DBAccess& file, uint32_t length = SIZE) const;

    uint16_t get16(uint32_t offset) const { return getLE16(bytes + offset); }
    [[nodiscard]] uint32_t get32(uint32_t offset) const { return getLE32(bytes + offset); }
    void set16(uint32_t offset, uint16_t value) { putLE16(bytes + offset, value); }
    void set32(uint32_t offset, uint32_t value) { putLE32(bytes + offset, value); }
    bool hasFlag(uint16_t flag) const { return (get16(FLAGS) & flag) != 0; }
    void setFlag(uint16_t flag, bool on) { set16(FLAGS, uint16_t(on ? get16(FLAGS) | flag : get16(FLAGS) & ~flag)); }

    uint8_t bytes[SIZE] = {};
};

} // namespace DBWallet
