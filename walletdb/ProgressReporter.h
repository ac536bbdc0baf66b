#pragma once
#include <cstdint>
#include <vector>

namespace DBWallet {

// What a re-encryption of every card reports: the cards done and the cards that failed. Given to
// a re-encryption, it lets the walk go on past a failing card so that every failure is known;
// the table is then left as it was.
class ProgressReporter {
public:
    struct Failure {
        uint64_t cardId = 0;
        uint32_t result = 0;
    };
    // Failures beyond this many are counted but not kept.
    static constexpr uint32_t MAX_FAILURES_KEPT = 25;

    void cardDone() { ++m_cardsDone; }
    void cardFailed(uint64_t cardId, uint32_t result);

    [[nodiscard]] uint32_t cardsDone() const { return m_cardsDone; }
    [[nodiscard]] uint32_t failureCount() const { return m_failureCount; }
    const std::vector<Failure>& failures() const { return m_failures; }
    // The first failure's code, 0 when none.
    [[nodiscard]] uint32_t firstFailure() const { return m_failures.empty() ? 0 : m_failures.front().result; }

private:
    uint32_t m_cardsDone = 0;
    uint32_t m_failureCount = 0;
    std::vector<Failure> m_failures;
};

} // namespace DBWallet
