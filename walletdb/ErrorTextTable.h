#pragma once
#include <cstdint>

namespace DBWallet {

// One row of an error-text table: a result code and the resource key of its text.
struct ErrorTextRow {
    uint32_t code;
    const wchar_t* key;
};

// A node of the process-wide chain of error-text tables; the chain is searched from its head,
// the table registered last.
struct ErrorTextTable {
    int32_t count;
    const ErrorTextRow* rows;
    ErrorTextTable* next;
};

// Each links one table at the head of the chain and returns the previous head. A table already
// in the chain is not linked again (that would close the chain into a ring); the call then
// returns its current successor.
ErrorTextTable* registerAccessErrorTexts();   // block file, 1-38
ErrorTextTable* registerRecordErrorTexts();   // records and card records, 1001-1026
ErrorTextTable* registerDatabaseErrorTable(); // section streams, 6001-6003
ErrorTextTable* registerWalletErrorTexts();   // wallet, 40-65
// The four above, in that order, once per process: the wallet facade does it when first used, and
// the look-ups below before they first search, so the sync engine needs no facade to read texts.
void registerEngineErrorTexts();

// The localized text of a result code. The answer lives in a buffer of 256 characters that the
// next call on the same thread overwrites.
const wchar_t* getErrorText(uint32_t code);
// The localized text of a result code that has one, into a buffer of `capacity` characters;
// false (and an empty buffer) when no registered table names the code or its key has no text.
bool findErrorText(uint32_t code, wchar_t* buffer, int capacity);

} // namespace DBWallet
