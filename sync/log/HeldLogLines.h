#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

namespace Sync {

class BaseLog;
class WalletView;

// Log lines that tell of a change to wallets (re-encrypted, a password taken, another wallet
// merged), held until the commits of those wallets kept the change: a pair stopped before them
// (Cancel, a full disk, a failed write) drops the change, and the line goes with it; a process
// killed after a commit leaves the lines (and the warnings) of what that commit kept in the log.
class HeldLogLines {
public:
    explicit HeldLogLines(BaseLog& log) : m_log(log) {}
    HeldLogLines(const HeldLogLines&) = delete;
    HeldLogLines& operator=(const HeldLogLines&) = delete;

    // The line is written once every one of the wallets has committed, in the order held.
    void afterCommitOf(std::initializer_list<const WalletView*> wallets, std::function<void(BaseLog&)> line);
    // A wallet is about to take the merge: where the run has warned (a union brings deletions
    // back), its lines so far reach the log file first, so that a process killed once that commit
    // is on disk, before `committed`, leaves them. A run killed before it has no result line.
    void beforeCommit();
    // The wallet's commit kept its changes: the lines that waited only for it go out, and the run's
    // lines so far reach the log file.
    void committed(const WalletView& wallet);

private:
    struct Line {
        std::vector<const WalletView*> waitingFor;
        std::function<void(BaseLog&)> write;
    };
    BaseLog& m_log;
    std::vector<Line> m_lines;
};

} // namespace Sync
