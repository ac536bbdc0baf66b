#pragma once
#include "walletdb/DDCardRec.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace synctesting {

// Damage done to a wallet file on disk, as a failing disk or a bad copy does it.

// The position of a field's id word in the card's record as the file stores it; 0 when the card
// or the field is missing.
size_t storedFieldWord(const std::wstring& path, uint64_t cardId, uint16_t fieldId);
// The length in words of the card's record as the file stores it; 0 when it is missing.
size_t storedRecordWords(const std::wstring& path, uint64_t cardId);
// Flips one bit of one word of the card's stored record where the file holds it (record sets are
// stored complemented); false when the record is not found as one run of the file.
bool flipCardRecordBit(const std::wstring& path, uint64_t cardId, size_t word, int bit);
// Flips one bit of the byte `offset` bytes from the start of the first occurrence of the bytes
// in the file; false when they are not there.
bool flipBitNear(const std::wstring& path, const std::string& bytes, std::ptrdiff_t offset, int bit);
// Changes the header block (block 0, the settings record at 256) and seals it again with a right
// checksum, as a program that writes a wrong value would.
bool rewriteHeader(const std::wstring& path, const std::function<void(uint8_t* header)>& edit);
// Cuts the file to its first `size` bytes.
bool truncateFile(const std::wstring& path, size_t size);
// Writes a card back through the wallet engine after the edit ran on its decrypted record; the
// engine stores what it is given, so the edit can leave a record no program would write.
uint32_t rewriteCard(const std::wstring& path, const wchar_t* password, uint64_t cardId,
                     const std::function<uint32_t(DBWallet::DDCardRec&)>& edit);

} // namespace synctesting
