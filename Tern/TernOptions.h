/*
 * Holds a set of option flags in one 32-bit integer and offers set algebra on it. The named
 * methods do the bitwise work and the operators forward to them; insert and remove change the set
 * in place, while the others return a new set or an answer. Bits without a named constant are kept
 * as they are.
 */
#pragma once
#include <cstdint>
#include <initializer_list>

namespace tern {

// The option bits handed to cmark unchanged; what each bit does is cmark's.
struct TernOptions {
    int32_t rawValue = 0;

    constexpr TernOptions() = default;
    // Explicit, so a bare integer never turns into options unnoticed. It also makes {0} below pick
    // this constructor, since an int cannot become a list element.
    constexpr explicit TernOptions(int32_t raw) : rawValue(raw) {}
    // A list of options is their union.
    constexpr TernOptions(std::initializer_list<TernOptions> members)
    {
        for (TernOptions member : members)
            rawValue |= member.rawValue;
    }

    // "default" is a C++ keyword, hence the trailing underscore.
    static const TernOptions default_;
    static const TernOptions sourcePos;
    static const TernOptions hardBreaks;
    static const TernOptions safe;
    static const TernOptions unsafe;
    static const TernOptions normalize;
    static const TernOptions validateUTF8;
    static const TernOptions smart;
    static const TernOptions smartUnsafe;

    constexpr TernOptions unionWith(TernOptions other) const { return TernOptions(rawValue | other.rawValue); }
    constexpr TernOptions intersection(TernOptions other) const { return TernOptions(rawValue & other.rawValue); }
    constexpr TernOptions symmetricDifference(TernOptions other) const
    {
        return TernOptions(rawValue ^ other.rawValue);
    }
    // Clears only the bits of other: 0x20400 minus 0x20000 leaves 0x400, and bits that were not
    // set stay clear.
    constexpr TernOptions subtracting(TernOptions other) const { return TernOptions(rawValue & ~other.rawValue); }
    constexpr void insert(TernOptions other) { rawValue |= other.rawValue; }
    constexpr void remove(TernOptions other) { rawValue &= ~other.rawValue; }
    // Needs every bit of other, not just one: smart alone does not contain smartUnsafe. An empty
    // other is contained in any set.
    constexpr bool contains(TernOptions other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSubset(TernOptions other) const { return (rawValue & ~other.rawValue) == 0; }
    constexpr bool isSuperset(TernOptions other) const { return other.isSubset(*this); }
    constexpr bool isDisjoint(TernOptions other) const { return (rawValue & other.rawValue) == 0; }
    constexpr bool isEmpty() const { return rawValue == 0; }

    constexpr TernOptions operator|(TernOptions other) const { return unionWith(other); }
    constexpr TernOptions operator&(TernOptions other) const { return intersection(other); }
    constexpr TernOptions operator^(TernOptions other) const { return symmetricDifference(other); }
    constexpr TernOptions operator-(TernOptions other) const { return subtracting(other); }
    constexpr bool operator==(const TernOptions&) const = default;
};

// Defined after the struct because a constexpr object needs the complete type; inline lets several
// sources include the header.
inline constexpr TernOptions TernOptions::default_{0};
inline constexpr TernOptions TernOptions::sourcePos{2};
inline constexpr TernOptions TernOptions::hardBreaks{4};
inline constexpr TernOptions TernOptions::safe{8};
inline constexpr TernOptions TernOptions::unsafe{0x20000};
inline constexpr TernOptions TernOptions::normalize{0x100};
inline constexpr TernOptions TernOptions::validateUTF8{0x200};
inline constexpr TernOptions TernOptions::smart{0x400};
// The union of smart and unsafe: 0x400 | 0x20000.
inline constexpr TernOptions TernOptions::smartUnsafe{0x20400};

} // namespace tern
