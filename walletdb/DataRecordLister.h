#pragma once
#include <cstdint>

namespace DBWallet {

// A visitor of the raw records of a record set. It answers 0 to go on; any other code stops the
// walk and becomes its result (1004 by convention for "found").
class DataRecordLister {
public:
    virtual ~DataRecordLister() = default;
    // The record's words, the used word count of the set and the set's first word.
    [[nodiscard]] virtual uint32_t listRecord(const uint16_t* record, int32_t used, const uint16_t* words) = 0;
};

} // namespace DBWallet
