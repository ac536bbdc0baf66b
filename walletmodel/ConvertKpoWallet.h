#pragma once
#include <cstdint>

// Adjusts a wallet of the sibling mobile product in place to suit this program: every top-level
// category gets icon 1, the cards of the category "All" get unique names ("Visa", "Visa (2)",
// ...; the first of a name keeps it) and every shortcut takes the name of its card. The
// renaming is best effort: a card that cannot be read or rewritten keeps its name. Answers the
// result code of opening, of the category changes or of the final commit; 33 when there is no
// file at the path.
[[nodiscard]] uint32_t convertKpoWallet(const wchar_t* path);
