#pragma once
#include <cstdint>

namespace DBWallet {

class DBAccess;
class SettingsRecord;

// Typed access to the security and display fields of the settings record, one class per group
// of format versions. Each access reads the whole record from the block file's application area
// and a setter writes it back whole. When the record cannot be read, a getter answers what a
// blank (all-zero) record would, and a setter writes nothing and returns the read's code.
class SettingsData {
public:
    explicit SettingsData(DBAccess& file) : m_file(file) {}
    SettingsData(const SettingsData&) = delete;
    SettingsData& operator=(const SettingsData&) = delete;
    virtual ~SettingsData() = default;

    // Hooks run when a wallet is created and when it is opened.
    [[nodiscard]] virtual uint32_t create(SettingsRecord& settings) = 0;
    [[nodiscard]] virtual uint32_t attach(const SettingsRecord& settings) = 0;

    [[nodiscard]] virtual uint32_t getInactivityTimeout() = 0;
    [[nodiscard]] virtual uint32_t setInactivityTimeout(uint32_t seconds) = 0;
    virtual bool getLockAfterFailures() = 0;
    [[nodiscard]] virtual uint32_t setLockAfterFailures(bool on) = 0;
    virtual uint16_t getRetryCount() = 0;
    [[nodiscard]] virtual uint32_t setRetryCount(uint16_t count) = 0;
    [[nodiscard]] virtual uint32_t getLockoutDuration() = 0;
    [[nodiscard]] virtual uint32_t setLockoutDuration(uint32_t seconds) = 0;
    virtual uint8_t getShowNoPasswordReminder() = 0;
    [[nodiscard]] virtual uint32_t setShowNoPasswordReminder(uint8_t show) = 0;
    virtual bool getCloseOnTimeout() = 0;
    [[nodiscard]] virtual uint32_t setCloseOnTimeout(bool on) = 0;
    // Replaces bits 0-13 of the caller's value; bits 14-15 stay the caller's.
    virtual void getCardDisplayOptions(uint16_t* options) = 0;
    [[nodiscard]] virtual uint32_t setCardDisplayOptions(const uint16_t* options) = 0;

protected:
    DBAccess& file() const { return m_file; }

private:
    DBAccess& m_file;
};

} // namespace DBWallet
