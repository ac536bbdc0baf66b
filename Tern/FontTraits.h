#pragma once
#include <QFont>

#include <cstdint>

namespace tern {

// The symbolic traits the styler reads and adds.
enum FontTrait : uint32_t {
    italicTrait = 0x1,
    boldTrait = 0x2,
    monospaceTrait = 0x400,
};

uint32_t fontTraits(const QFont& font);
// The font with the trait added at the same size. Monospace takes the first fixed-pitch family of
// fontconfig's "monospace" order; without one the font stays as it was.
QFont fontWithTrait(const QFont& font, FontTrait trait);

} // namespace tern
