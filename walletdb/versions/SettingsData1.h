#pragma once
#include "walletdb/versions/SettingsData.h"

#include <functional>

namespace DBWallet {

// Settings of format versions 1 to 6. Their close-on-time-out flag has the opposite sense (set
// means stay open); the no-password reminder and the card display options are not stored.
class SettingsData1 : public SettingsData {
public:
    using SettingsData::SettingsData;

    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;

    [[nodiscard]] uint32_t getInactivityTimeout() override;
    [[nodiscard]] uint32_t setInactivityTimeout(uint32_t seconds) override;
    bool getLockAfterFailures() override;
    [[nodiscard]] uint32_t setLockAfterFailures(bool on) override;
    uint16_t getRetryCount() override;
    [[nodiscard]] uint32_t setRetryCount(uint16_t count) override;
    [[nodiscard]] uint32_t getLockoutDuration() override;
    [[nodiscard]] uint32_t setLockoutDuration(uint32_t seconds) override;
    uint8_t getShowNoPasswordReminder() override;
    [[nodiscard]] uint32_t setShowNoPasswordReminder(uint8_t show) override;
    bool getCloseOnTimeout() override;
    [[nodiscard]] uint32_t setCloseOnTimeout(bool on) override;
    void getCardDisplayOptions(uint16_t* options) override;
    [[nodiscard]] uint32_t setCardDisplayOptions(const uint16_t* options) override;

protected:
    // The record as stored, or all zeros when it cannot be read.
    SettingsRecord readRecord() const;
    // Reads the record, changes it and writes it back; a failed read writes nothing.
    [[nodiscard]] uint32_t changeRecord(const std::function<void(SettingsRecord&)>& change);
};

} // namespace DBWallet
