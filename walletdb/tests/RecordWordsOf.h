#pragma once
#include "walletdb/DDRecord.h"

#include <cstdint>
#include <vector>

// The words of a record as it stands, for comparing with the words a test expects.
inline std::vector<uint16_t> wordsOf(const DBWallet::DDRecord& record)
{
    return std::vector<uint16_t>(record.GetRecord(), record.GetRecord() + record.GetLength());
}
