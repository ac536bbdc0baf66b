/*
 * Each held line carries the wallets it still waits for; committed strikes one off by address and
 * writes out the lines left waiting for none.
 */
#include "sync/log/HeldLogLines.h"

#include "sync/log/BaseLog.h"

#include <algorithm>

namespace Sync {

void HeldLogLines::afterCommitOf(std::initializer_list<const WalletView*> wallets, std::function<void(BaseLog&)> line)
{
    m_lines.push_back({std::vector<const WalletView*>(wallets), std::move(line)});
}

void HeldLogLines::beforeCommit()
{
    if (m_log.hasWarnings() || m_log.hasErrors())
        m_log.writeRunSoFar();
}

void HeldLogLines::committed(const WalletView& wallet)
{
    for (Line& line : m_lines)
        std::erase(line.waitingFor, &wallet);
    // Ready lines leave m_lines before the first is written, so a callback that holds a new line
    // cannot invalidate this loop's iterators.
    std::vector<Line> ready;
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        if (line->waitingFor.empty()) {
            ready.push_back(std::move(*line));
            line = m_lines.erase(line);
        } else
            ++line;
    }
    for (Line& line : ready)
        line.write(m_log);
    // What the commit made true is in the log even if the process dies now.
    m_log.writeRunSoFar();
}

} // namespace Sync
