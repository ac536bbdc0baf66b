/*
 * Carries a wallet's settings between its settings record and the attributes of the XML root
 * element. Export goes straight from the record to the attributes in write(). Import takes two
 * steps: the constructor reads and checks the attributes into members, throwing on a bad one, and
 * applyTo() later copies them into a record, so a document that fails those checks has changed no
 * record. The password hash, commit count and password set time are not part of applyTo(); the
 * caller asks for them separately. One table of card display options serves both directions and
 * keeps them in step.
 */
#include "walletmodel/xml/WalletXmlSettings.h"

#include "base/UnicodeConversions.h"
#include "walletcrypto/PasswordHash.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeReader.h"
#include "walletmodel/xml/XmlAttributeWriter.h"

#include <cstring>

using DBWallet::SettingsRecord;

namespace {

// The seven 2-bit card display options: 0 is not set and writes nothing; 1 and 2 (3 reads as 2)
// have a word each.
struct CardOption {
    const char* attribute;
    unsigned shift;
    const char* one;
    const char* two;
};
// The words are not the same way round in each row: for cardUseFlexView 1 means "false", for the
// show options 1 means "true". The shifts go up by 2, so the seven options fill bits 0 to 13.
constexpr CardOption kCardOptions[] = {
    {"cardUseFlexView", 0, "false", "true"},
    {"cardShowBorder", 2, "true", "false"},
    {"cardShowIcon", 4, "true", "false"},
    {"cardShowGradient", 6, "true", "false"},
    {"cardCardCorner", 8, "round", "square"},
    {"cardHiddenFieldsShow", 10, "true", "false"},
    {"cardHiddenFieldsRemembered", 12, "true", "false"},
};

constexpr uint32_t kHashWords = 8;
constexpr uint32_t kSupportedWalletVersion = 12;

// The hint's UTF-16 units as wide text; a lone surrogate stays as it is, so that the text check
// refuses it rather than losing it.
std::wstring hintText(const SettingsRecord& settings)
{
    std::wstring text;
    for (uint32_t i = 0; i < SettingsRecord::PASSWORD_HINT_UNITS; ++i) {
        const uint16_t unit = settings.get16(SettingsRecord::PASSWORD_HINT + 2 * i);
        if (unit == 0)
            break;
        // The last unit has no successor; 0 stands in for it, so the read stays within the hint.
        const uint16_t next = i + 1 < SettingsRecord::PASSWORD_HINT_UNITS
                                  ? settings.get16(SettingsRecord::PASSWORD_HINT + 2 * (i + 1))
                                  : 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step then skips the second unit.
            text += wchar_t(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            text += wchar_t(unit);
        }
    }
    return text;
}

// Typed reading of the root's attributes: an absent one gives the default or nothing, while one
// that is present but does not parse throws, so a bad value is not mistaken for an absent one.
class RootReader {
public:
    explicit RootReader(const xmlNode* root) : m_attributes(root) {}

    std::optional<std::string> value(const char* name) const { return m_attributes.utf8(name); }

    // Absent gives `absent`.
    bool boolean(const char* name, bool absent, bool exact = false) const
    {
        const std::optional<std::string> text = value(name);
        if (!text)
            return absent;
        const std::optional<bool> parsed = parseXmlBoolean(*text, exact);
        if (!parsed)
            throw WltXmlConverter::Exception(L"Unexpected value for %s", name);
        return *parsed;
    }

    uint32_t decimal(const char* name, uint32_t absent, uint32_t max) const
    {
        const std::optional<std::string> text = value(name);
        if (!text)
            return absent;
        int64_t parsed = 0;
        if (!parseDecimalNumber(*text, 0, max, parsed))
            throw WltXmlConverter::Exception(L"Unable to parse %s.", name);
        return uint32_t(parsed);
    }

    std::optional<uint32_t> hex32(const char* name) const
    {
        const std::optional<std::string> text = value(name);
        if (!text)
            return std::nullopt;
        uint64_t parsed = 0;
        if (!parseHexNumber(*text, UINT32_MAX, parsed))
            throw WltXmlConverter::Exception(L"Unable to parse %s.", name);
        return uint32_t(parsed);
    }

private:
    XmlAttributeReader m_attributes;
};

} // namespace

void WalletXmlSettings::write(XmlAttributeWriter& root, const SettingsRecord& settings, bool plainMode,
                              uint32_t commitCount)
{
    root.boolean("dataEncryptedInXml", !plainMode);
    root.text("passwordHint", hintText(settings).c_str());
    root.boolean("isNoPassword", settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD));
    root.boolean("turnOffNoPasswordNag", settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] != 0);
    root.decimal("passwordAttemptRetryCount", settings.get16(SettingsRecord::RETRY_COUNT));
    root.decimal("passwordAttemptLockoutDurationInSeconds", settings.get32(SettingsRecord::LOCKOUT_DURATION));
    root.decimal("lockoutIfInactiveInSeconds", settings.get32(SettingsRecord::INACTIVITY_TIMEOUT));
    root.boolean("closeOnTimeout", settings.hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT));
    const uint16_t options = settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS);
    for (const CardOption& option : kCardOptions) {
        // Options of 0x0021 give 1 for cardUseFlexView and 2 for cardShowIcon, both written as
        // "false"; the other five are 0 and get no attribute.
        const unsigned value = (options >> option.shift) & 3;
        if (value != 0)
            root.ascii(option.attribute, value == 1 ? option.one : option.two);
    }
    root.decimal("commitCount", commitCount);
    root.format("passwordSetTime", "0x%08x", settings.get32(SettingsRecord::PASSWORD_SET_TIME));
    // Without its flag the stored colour is no colour at all.
    if (settings.hasFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR))
        root.format("backColor", "0x%06x", settings.get32(SettingsRecord::BACKGROUND_COLOUR));
    // The hash goes out as eight 16-bit words of four hex digits each, the form that
    // passwordHash() takes apart again.
    uint16_t hash[kHashWords];
    for (uint32_t i = 0; i < kHashWords; ++i)
        hash[i] = settings.get16(SettingsRecord::PASSWORD_CHECK + 2 * i);
    root.format("passwordHash", "0x%04x%04x%04x%04x%04x%04x%04x%04x", hash[0], hash[1], hash[2], hash[3], hash[4],
                hash[5], hash[6], hash[7]);
}

WalletXmlSettings::WalletXmlSettings(const xmlNode* root)
{
    const RootReader reader(root);
    m_encryptedData = reader.boolean("dataEncryptedInXml", true, true);
    // A document without a version passes; one that states a version must state 12.
    if (const std::optional<std::string> version = reader.value("walletVersion")) {
        int64_t number = 0;
        if (!parseDecimalNumber(*version, 0, UINT32_MAX, number) || number != kSupportedWalletVersion)
            throw WltXmlConverter::Exception(L"Unsupported wallet version.");
    }
    if (const std::optional<std::string> hint = reader.value("passwordHint")) {
        // At most the record's 32 units, a character of two units kept whole.
        char16_t units[SettingsRecord::PASSWORD_HINT_UNITS + 1] = {};
        // The buffer has one unit more than the record, for the terminating zero.
        wideToUtf16(units, int(SettingsRecord::PASSWORD_HINT_UNITS + 1), utf8ToWString(hint->c_str()).c_str());
        m_hint = units;
    }
    m_noPassword = reader.boolean("isNoPassword", false);
    m_noPasswordNagOff = reader.boolean("turnOffNoPasswordNag", false);
    m_retryCount = uint16_t(reader.decimal("passwordAttemptRetryCount", 5, UINT16_MAX));
    m_lockoutDuration = reader.decimal("passwordAttemptLockoutDurationInSeconds", 1800, UINT32_MAX);
    m_inactivityTimeout = reader.decimal("lockoutIfInactiveInSeconds", 0, UINT32_MAX);
    m_closeOnTimeout = reader.boolean("closeOnTimeout", false);
    for (const CardOption& option : kCardOptions) {
        const std::optional<std::string> word = reader.value(option.attribute);
        if (!word)
            continue;
        unsigned value = 0;
        if (equalsIgnoringCase(*word, option.one))
            value = 1;
        else if (equalsIgnoringCase(*word, option.two))
            value = 2;
        else
            throw WltXmlConverter::Exception(L"Unexpected value for %s", option.attribute);
        // The shift is done before the "or": cardShowIcon="false" is 2 << 4 and adds 0x20. An
        // absent option leaves its two bits at 0, which is "not set".
        m_cardOptions = uint16_t(m_cardOptions | value << option.shift);
    }
    // The count stays empty when the attribute is absent, so that the caller can tell this from a
    // count of 0; the default of 0 passed here is never used.
    if (reader.value("commitCount"))
        m_commitCount = reader.decimal("commitCount", 0, UINT32_MAX);
    m_passwordSetTime = reader.hex32("passwordSetTime");
    m_backColor = reader.hex32("backColor");
    m_passwordHash = reader.value("passwordHash");
}

void WalletXmlSettings::passwordHash(uint8_t hash[16]) const
{
    // With isNoPassword the hash is made from the default password, and the attribute is not
    // looked at, so it may be absent or unreadable.
    if (m_noPassword) {
        hashWalletPassword(DBWallet::defaultWalletPassword(), hash);
        return;
    }
    if (!m_passwordHash)
        throw WltXmlConverter::Exception(L"No passwordHash in XML.");
    uint16_t words[kHashWords];
    if (!parseHashWords(*m_passwordHash, words))
        throw WltXmlConverter::Exception(L"Unable to parse passwordHash \"%ls\"",
                                         utf8ToWString(m_passwordHash->c_str()).c_str());
    // Each word is stored low byte first: 0x1234 becomes the bytes 34 12.
    for (uint32_t i = 0; i < kHashWords; ++i)
        DBWallet::putLE16(hash + 2 * i, words[i]);
}

void WalletXmlSettings::applyTo(SettingsRecord& settings) const
{
    // All units are written, with zeros after the text, so that nothing of a longer earlier hint
    // is left behind it.
    for (uint32_t i = 0; i < SettingsRecord::PASSWORD_HINT_UNITS; ++i)
        settings.set16(SettingsRecord::PASSWORD_HINT + 2 * i, i < m_hint.size() ? uint16_t(m_hint[i]) : 0);
    settings.setFlag(SettingsRecord::FLAG_NO_PASSWORD, m_noPassword);
    settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = m_noPasswordNagOff ? 1 : 0;
    settings.set16(SettingsRecord::RETRY_COUNT, m_retryCount);
    settings.set32(SettingsRecord::LOCKOUT_DURATION, m_lockoutDuration);
    settings.set32(SettingsRecord::INACTIVITY_TIMEOUT, m_inactivityTimeout);
    settings.setFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT, m_closeOnTimeout);
    // Bits outside CARD_DISPLAY_STORED_BITS keep their value. Those inside are cleared first, so
    // an option the document lacks does not keep the record's earlier choice.
    const uint16_t kept =
        settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS) & ~SettingsRecord::CARD_DISPLAY_STORED_BITS;
    settings.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, uint16_t(kept | m_cardOptions));
    // Without backColor the record's colour and flag stay as they are. With it the flag has to be
    // set too, as write() exports the colour only under that flag.
    if (m_backColor) {
        settings.set32(SettingsRecord::BACKGROUND_COLOUR, *m_backColor);
        settings.setFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR, true);
    }
}
