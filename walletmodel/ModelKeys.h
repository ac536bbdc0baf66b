/*
 * Defines string constants that name properties in change announcements, one namespace per class,
 * together with a lookup. Each namespace has an All array with its full set of keys, and keyIsIn
 * tests a key against such a table by its text. The category and card namespaces take the name,
 * parent and icon constants from WalletObjectKeys, so those keys are the same for both. A new key
 * has to be added twice, as a constant and in All, or keyIsIn will not find it.
 */
#pragma once
#include <algorithm>
#include <array>
#include <string_view>

// The keys under which the model classes announce their changes, one table per class. Observers
// name keys through these constants; observing a key the class never announces is a fault
// (asserted in debug builds).

namespace WalletObjectKeys {
inline constexpr const char* Name = "name";
inline constexpr const char* Parent = "parent";
inline constexpr const char* Icon = "icon";
// The element type and length are deduced from the initializer, which is why keyIsIn is a template
// over the length.
inline constexpr std::array All{Name, Parent, Icon};
} // namespace WalletObjectKeys

namespace CategoryKeys {
using WalletObjectKeys::Icon;
using WalletObjectKeys::Name;
using WalletObjectKeys::Parent;
// The child list: insertions, removals and moves with their rows, or a new list as a whole.
inline constexpr const char* Children = "children";
inline constexpr const char* DefaultTemplate = "defaultTemplate";
// The three base keys are listed again because keyIsIn searches a single table and does not fall
// back to WalletObjectKeys.
inline constexpr std::array All{Name, Parent, Icon, Children, DefaultTemplate};
} // namespace CategoryKeys

namespace CardKeys {
using WalletObjectKeys::Icon;
using WalletObjectKeys::Name;
using WalletObjectKeys::Parent;
inline constexpr const char* FieldList = "fieldList";
inline constexpr const char* Notes = "notes";
inline constexpr const char* HasBorder = "hasBorder";
inline constexpr const char* HasIconShowing = "hasIconShowing";
inline constexpr const char* HasScrollBars = "hasScrollBars";
inline constexpr const char* UsesFlexView = "usesFlexView";
inline constexpr const char* HasRoundCorners = "hasRoundCorners";
inline constexpr const char* HasFillgateEnabled = "hasFillgateEnabled";
inline constexpr const char* HasHiddenFieldShowing = "hasHiddenFieldShowing";
inline constexpr const char* DoesRememberHiddenFieldState = "doesRememberHiddenFieldState";
inline constexpr const char* HasEffectShowing = "hasEffectShowing";
inline constexpr const char* HasStandardAppearance = "hasStandardAppearance";
inline constexpr const char* PicturePosition = "picturePosition";
inline constexpr const char* DownScalingType = "downScalingType";
// A separate key from the derived "cardColor" below: an observer has to name the one it wants, as
// the match is on the whole text.
inline constexpr const char* CardColorScalar = "cardColorScalar";
inline constexpr const char* TextColorScalar = "textColorScalar";
inline constexpr const char* Picture = "picture";
inline constexpr const char* Attachment = "attachment";
// Derived keys: announced whenever one of their sources changes.
inline constexpr const char* Corners = "corners";
inline constexpr const char* AppearanceStyle = "appearanceStyle";
inline constexpr const char* CardColor = "cardColor";
inline constexpr const char* TextColor = "textColor";
// An ordinary entry as far as keyIsIn is concerned, not a wildcard: it matches the text "allprops"
// and no other key.
inline constexpr const char* AllProps = "allprops";
// The display switches, as the scalar properties hold them.
inline constexpr std::array DisplaySwitches{
    HasBorder,        HasIconShowing,        HasScrollBars,         UsesFlexView,
    HasRoundCorners,  HasFillgateEnabled,    HasHiddenFieldShowing, DoesRememberHiddenFieldState,
    HasEffectShowing, HasStandardAppearance, PicturePosition,       DownScalingType};
// 26 entries: 3 base keys, the field list and notes, 12 display switches, 2 colour scalars, the
// picture and attachment, and 5 derived keys. The switches are written out again rather than taken
// from DisplaySwitches, so a new switch belongs in both arrays.
inline constexpr std::array All{Name,
                                Parent,
                                Icon,
                                FieldList,
                                Notes,
                                HasBorder,
                                HasIconShowing,
                                HasScrollBars,
                                UsesFlexView,
                                HasRoundCorners,
                                HasFillgateEnabled,
                                HasHiddenFieldShowing,
                                DoesRememberHiddenFieldState,
                                HasEffectShowing,
                                HasStandardAppearance,
                                PicturePosition,
                                DownScalingType,
                                CardColorScalar,
                                TextColorScalar,
                                Picture,
                                Attachment,
                                Corners,
                                AppearanceStyle,
                                CardColor,
                                TextColor,
                                AllProps};
} // namespace CardKeys

namespace CardFieldKeys {
// Has the same text as WalletObjectKeys::Name, so the key alone does not tell a field's change
// from a card's.
inline constexpr const char* Name = "name";
inline constexpr const char* ObjectValue = "objectValue";
inline constexpr std::array All{Name, ObjectValue};
} // namespace CardFieldKeys

namespace WalletFileKeys {
// The top-level categories: the root category's child list.
inline constexpr const char* Categories = "categories";
inline constexpr const char* IsEmergencyResetAvailable = "isEmergencyResetAvailable";
// The six option keys are gathered again in GlobalCardOptions, where position carries meaning: the
// view type is index 0 and the hidden fields are index 5.
inline constexpr const char* GlobalCardOptionViewType = "globalCardOptionViewType";
inline constexpr const char* GlobalCardOptionBorderShow = "globalCardOptionBorderShow";
inline constexpr const char* GlobalCardOptionIconShow = "globalCardOptionIconShow";
inline constexpr const char* GlobalCardOptionGradientShow = "globalCardOptionGradientShow";
inline constexpr const char* GlobalCardOptionCornerShape = "globalCardOptionCornerShape";
inline constexpr const char* GlobalCardOptionHiddenFieldsShow = "globalCardOptionHiddenFieldsShow";
// In the order of the settings record's packed card display options.
inline constexpr std::array GlobalCardOptions{GlobalCardOptionViewType,    GlobalCardOptionBorderShow,
                                              GlobalCardOptionIconShow,    GlobalCardOptionGradientShow,
                                              GlobalCardOptionCornerShape, GlobalCardOptionHiddenFieldsShow};
// Order does not matter here, unlike in GlobalCardOptions, since the lookup scans the whole table.
inline constexpr std::array All{Categories,
                                IsEmergencyResetAvailable,
                                GlobalCardOptionViewType,
                                GlobalCardOptionBorderShow,
                                GlobalCardOptionIconShow,
                                GlobalCardOptionGradientShow,
                                GlobalCardOptionCornerShape,
                                GlobalCardOptionHiddenFieldsShow};
} // namespace WalletFileKeys

// Linear, case-sensitive search for the whole key. "notes" is found in CardKeys::All but not in
// CategoryKeys::All, and "Notes" is in neither.
template <std::size_t N>
bool keyIsIn(const std::array<const char*, N>& table, std::string_view key)
{
    // With a string_view on one side, == compares characters; comparing two const char* would
    // compare addresses and miss equal text stored elsewhere.
    return std::any_of(table.begin(), table.end(), [key](const char* known) { return key == known; });
}
