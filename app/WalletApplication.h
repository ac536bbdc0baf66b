#pragma once
#include <QApplication>

#include <atomic>
#include <cstdint>
#include <exception>

// The process's application object. It stamps the time of every user input event for the
// auto-lock, hands exceptions escaping an event handler to the crash reporter, and marks each
// event's handler as running, so that windows closed under it wait for it (DeferredDeletion).
class WalletApplication : public QApplication {
    Q_OBJECT
public:
    WalletApplication(int& argc, char** argv);

    static WalletApplication* instance();

    bool notify(QObject* receiver, QEvent* event) override;
    // Files and URLs the desktop asks to open (QFileOpenEvent) go to the application controller.
    bool event(QEvent* event) override;
    // Seconds since 1970 of the last key, mouse, wheel, touch, tablet or context-menu event.
    int64_t lastWalletEventTime() const { return m_lastWalletEventTime; }
    void setLastWalletEventTime(int64_t seconds) { m_lastWalletEventTime = seconds; }
    // Quits the application as the Quit command does (the auto-lock's quit).
    void closeKestrin();
    void reportException(const std::exception& exception);

    // Whether the event counts as activity of the user.
    static bool isUserInputEvent(const QEvent& event);

private:
    std::atomic<int64_t> m_lastWalletEventTime;
};
