/*
 * Plays a cloud wallet for tests of the security manager. A request is noted in calls and then
 * goes through later, which answers from the event loop or, with hold set, parks the completion
 * for cancel to answer. FakeCloudSync leads to that wallet through a link made up for whatever
 * path is asked.
 */
#include "SecurityManagerTestSupport.h"

#include <QDialog>
#include <QStackedWidget>
#include <QTimer>

#include <utility>

QString currentPageName(QDialog& dialog)
{
    auto* pages = dialog.findChild<QStackedWidget*>("pages");
    // An empty name stands for a dialog without such a stack, or a stack without pages.
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

void FakeCloudWallet::later(Answer completion, std::function<void()> answer)
{
    if (hold) {
        m_held = std::move(completion);
        return;
    }
    // The answer reads the settings when it runs, so a change made after the request still counts.
    // The timer has no context object: the fake must live until it fires.
    QTimer::singleShot(0, [this, answer] {
        ++answersGiven;
        answer();
    });
}

void FakeCloudWallet::cancel()
{
    calls << "cancel";
    // Taking the completion out of m_held means a second cancel answers nothing.
    if (Answer held = std::exchange(m_held, nullptr))
        QTimer::singleShot(0, [this, held] {
            ++answersGiven;
            held(false, std::nullopt);
        });
}

void FakeCloudWallet::doesCloudWalletExistWithCompletion(Answer completion)
{
    calls << "doesCloudWalletExist";
    later(completion, [this, completion] { completion(exists, existError); });
}

void FakeCloudWallet::doesCloudWalletHavePasswordWithCompletion(Answer completion)
{
    calls << "doesCloudWalletHavePassword";
    later(completion, [this, completion] { completion(!password.isEmpty(), std::nullopt); });
}

void FakeCloudWallet::getHintWithCompletion(HintAnswer completion)
{
    calls << "getHint";
    // Null goes in place of the completion, so with hold set a hint request gets no answer, not
    // even on cancel.
    later(nullptr, [this, completion] { completion(hint, std::nullopt); });
}

void FakeCloudWallet::isPasswordValid(const QString& candidate, Answer completion)
{
    calls << "isPasswordValid " + candidate;
    later(completion, [this, candidate, completion] { completion(candidate == password, std::nullopt); });
}

void FakeCloudWallet::changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                                const QString& currentLocalPassword, Answer completion)
{
    calls << QString("changeCloudWalletPassword %1 %2 %3 %4")
                 .arg(noPassword ? "YES" : "NO", newPassword, newHint, currentLocalPassword);
    // Reports success but leaves password and hint as they were.
    later(completion, [completion] { completion(true, std::nullopt); });
}

namespace {

// Every wallet linked both ways to one Dropbox location.
class OneCloudLink : public SyncLinksView {
public:
    explicit OneCloudLink(FakeCloudSync& sync) : m_sync(sync) {}
    std::vector<SyncLinkView> linksOfWallet(const QString& walletPath) const override
    {
        // Bound to a local so that the lambda captures the sync and not this view, which may be
        // gone when the link is used.
        FakeCloudSync& sync = m_sync;
        return {SyncLinkView{walletPath, 0, true, "Dropbox", [&sync] {
                                 ++sync.cloudWalletsMade;
                                 return std::shared_ptr<CloudWalletProtocol>(sync.cloudWallet);
                             }}};
    }

private:
    FakeCloudSync& m_sync;
};

} // namespace

std::unique_ptr<SyncLinksView> FakeCloudSync::savedSyncLinks() { return std::make_unique<OneCloudLink>(*this); }
