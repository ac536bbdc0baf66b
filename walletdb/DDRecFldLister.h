#pragma once
#include <cstdint>

namespace DBWallet {

// Visitor of a record's fields: answers 0 to go on, any other code to stop the walk.
class DDRecFldLister {
public:
    [[nodiscard]] virtual uint32_t ListField(uint16_t id, const uint16_t* payload) = 0;

protected:
    ~DDRecFldLister() = default;
};

// Stops with 1004 at the first field whose number, and then type, is not below the given id's;
// keeps its word position (of the id word) and its id.
class FindPosnLister : public DDRecFldLister {
public:
    FindPosnLister(const uint16_t* record, uint16_t id) : m_record(record), m_id(id) {}
    [[nodiscard]] uint32_t ListField(uint16_t id, const uint16_t* payload) override;
    bool found() const { return m_found; }
    [[nodiscard]] uint32_t position() const { return m_position; }
    uint16_t foundId() const { return m_foundId; }

private:
    const uint16_t* m_record;
    uint16_t m_id;
    bool m_found = false;
    uint32_t m_position = 0;
    uint16_t m_foundId = 0;
};

} // namespace DBWallet
