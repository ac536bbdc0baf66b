#pragma once
#include "walletdb/SettingsRecord.h"

#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>

class XmlAttributeWriter;

// The attributes of the root element "walletInfo": the wallet's settings record as the document
// carries it.
class WalletXmlSettings {
public:
    // Writes the root's attributes from the settings record, in the document's order.
    static void write(XmlAttributeWriter& root, const DBWallet::SettingsRecord& settings, bool plainMode,
                      uint32_t commitCount);

    // Reads and checks the root's attributes; an absent one takes the default a new wallet gets.
    explicit WalletXmlSettings(const xmlNode* root);

    bool encryptedData() const { return m_encryptedData; }
    bool noPassword() const { return m_noPassword; }
    const std::optional<uint32_t>& commitCount() const { return m_commitCount; }
    const std::optional<uint32_t>& passwordSetTime() const { return m_passwordSetTime; }
    // The password hash of encrypted-mode documents, as the settings record keeps it.
    void passwordHash(uint8_t hash[16]) const;

    // Sets the record's hint, security settings, card display options and background colour.
    void applyTo(DBWallet::SettingsRecord& settings) const;

private:
    bool m_encryptedData = true;
    std::u16string m_hint;
    bool m_noPassword = false;
    bool m_noPasswordNagOff = false;
    uint16_t m_retryCount = 5;
    uint32_t m_lockoutDuration = 1800;
    uint32_t m_inactivityTimeout = 0;
    bool m_closeOnTimeout = false;
    uint16_t m_cardOptions = 0;
    std::optional<uint32_t> m_commitCount;
    std::optional<uint32_t> m_passwordSetTime;
    std::optional<uint32_t> m_backColor;
    std::optional<std::string> m_passwordHash;
};
