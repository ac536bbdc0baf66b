#pragma once
#include <cstdint>

namespace DBWallet {

class DDCardRec;
class DDRecord;

// The steps that bring a card record of an older format version to the layout of today, each
// on the record alone. The upgrader runs them in order of the versions the record passes.
namespace cardupgrade {

// The fields of the source in order into the (emptied) target, each id once: the first
// occurrence wins. A binary field of length 0 gives 1003.
[[nodiscard]] uint32_t copyWithoutDuplicates(const DDRecord& source, DDRecord& target);

// Adds `shift` to the number of every field whose number n is at least first's, outside
// 100 to first's + 150, and at most last's (0xFFFF: no limit); the type nibble stays.
[[nodiscard]] uint32_t shiftFields(DDRecord& record, uint16_t first, uint16_t last, int32_t shift);

// A short or long field to another id; nothing when it is absent.
[[nodiscard]] uint32_t moveNumber(DDRecord& record, uint16_t from, uint16_t to);
// A text field to another id; nothing when it is absent.
[[nodiscard]] uint32_t moveText(DDRecord& record, uint16_t from, uint16_t to);

// Format 6: card fields one number up (the first card field was 10, it is 11).
[[nodiscard]] uint32_t renumberToVersion6(DDRecord& record);
// Format 6: the icon gets its own number.
[[nodiscard]] uint32_t moveIconToVersion6(DDRecord& record);
// Formats 1 and 2: a card id for cards without one; the picture and attachment texts move.
[[nodiscard]] uint32_t upgradeFromVersion2(DDRecord& record);
// The short field 0x0007 marks a card that the version-7 layout no longer keeps.
bool isDroppedBeforeVersion7(const DDRecord& record);
// Format 7: the bookkeeping fields of older files go; the record gets an end marker, a hash,
// a new card id and its parent category. 1001 when the record does not own its words.
[[nodiscard]] uint32_t finishVersion7(DDCardRec& card, uint64_t parentId);

// Format 9: the protected part starts at number 20, display fields move to their own numbers,
// and label-and-value pairs of card types 17 and 26 become fields with their own labels.
[[nodiscard]] uint32_t stepTo9(DDCardRec& card);
// Format 10: some fields of some card types lose their own field type.
[[nodiscard]] uint32_t stepTo10(DDCardRec& card);
// Format 11: every delimiter other than the encryption delimiter goes.
[[nodiscard]] uint32_t stepTo11(DDRecord& record);
// Format 12: a linked attachment becomes text; font sizes and a retired field are tidied.
[[nodiscard]] uint32_t stepTo12(DDCardRec& card);

// The label of the field that takes a linked attachment's path.
extern const wchar_t* const kAttachmentLinkLabel;

} // namespace cardupgrade

} // namespace DBWallet
