#pragma once
#include <array>
#include <cstdint>
#include <utility>

// A card's display settings as separate switches. Nine of them are stored together in the card's
// display-flags word; the others are stored elsewhere by the facade.
class CardScalarProperties {
public:
    // Bits of the display-flags word.
    static constexpr uint16_t kRemembersHiddenFieldState = 0x0001;
    static constexpr uint16_t kHiddenFieldShowing = 0x0002;
    static constexpr uint16_t kRoundCorners = 0x0004;
    static constexpr uint16_t kBorder = 0x0008;
    static constexpr uint16_t kScrollBars = 0x0020;
    static constexpr uint16_t kIconShowing = 0x0040;
    static constexpr uint16_t kStandardAppearance = 0x0080;
    static constexpr uint16_t kScalesDownToFill = 0x0100;
    static constexpr uint16_t kDontScale = 0x0200;

    CardScalarProperties() = default;
    explicit CardScalarProperties(uint32_t flags) { setFlags(flags); }

    // The display-flags word of the nine switches.
    uint16_t flags() const;
    // Sets the nine switches from the low 16 bits; the others keep their values.
    void setFlags(uint32_t flags);

    // 2 when the picture is never scaled, 1 when it is scaled down to fill, else 0.
    [[nodiscard]] uint32_t downScalingType() const;
    // 0, 1 or 2 as above; a larger value changes nothing.
    void setDownScalingType(uint32_t type);

    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool on) { m_hasBorder = on; }
    bool hasIconShowing() const { return m_hasIconShowing; }
    void setHasIconShowing(bool on) { m_hasIconShowing = on; }
    bool hasScrollBars() const { return m_hasScrollBars; }
    void setHasScrollBars(bool on) { m_hasScrollBars = on; }
    bool usesFlexView() const { return m_usesFlexView; }
    void setUsesFlexView(bool on) { m_usesFlexView = on; }
    bool hasRoundCorners() const { return m_hasRoundCorners; }
    void setHasRoundCorners(bool on) { m_hasRoundCorners = on; }
    bool hasFillgateEnabled() const { return m_hasFillgateEnabled; }
    void setHasFillgateEnabled(bool on) { m_hasFillgateEnabled = on; }
    bool hasHiddenFieldShowing() const { return m_hasHiddenFieldShowing; }
    void setHasHiddenFieldShowing(bool on) { m_hasHiddenFieldShowing = on; }
    bool doesRememberHiddenFieldState() const { return m_doesRememberHiddenFieldState; }
    void setDoesRememberHiddenFieldState(bool on) { m_doesRememberHiddenFieldState = on; }
    bool hasEffectShowing() const { return m_hasEffectShowing; }
    void setHasEffectShowing(bool on) { m_hasEffectShowing = on; }
    bool hasStandardAppearance() const { return m_hasStandardAppearance; }
    void setHasStandardAppearance(bool on) { m_hasStandardAppearance = on; }
    bool scalesDownToFill() const { return m_scalesDownToFill; }
    void setScalesDownToFill(bool on) { m_scalesDownToFill = on; }
    bool dontScale() const { return m_dontScale; }
    void setDontScale(bool on) { m_dontScale = on; }
    [[nodiscard]] uint32_t bitmapPosition() const { return m_bitmapPosition; }
    void setBitmapPosition(uint32_t position) { m_bitmapPosition = position; }

private:
    static const std::array<std::pair<uint16_t, bool CardScalarProperties::*>, 9>& flagSwitches();

    bool m_hasBorder = false;
    bool m_hasIconShowing = false;
    bool m_hasScrollBars = false;
    bool m_usesFlexView = false;
    bool m_hasRoundCorners = false;
    bool m_hasFillgateEnabled = false;
    bool m_hasHiddenFieldShowing = false;
    bool m_doesRememberHiddenFieldState = false;
    bool m_hasEffectShowing = false;
    bool m_hasStandardAppearance = false;
    bool m_scalesDownToFill = false;
    bool m_dontScale = false;
    uint32_t m_bitmapPosition = 0;
};
