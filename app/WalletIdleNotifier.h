#pragma once
#include <QObject>
#include <QPointer>

class WalletDocument;

// "WalletIdleNotificationIdentifier": each document's timer posts one at low priority, so it is
// delivered only once the event loop has nothing more urgent; every document hears every one.
class WalletIdleNotifier : public QObject {
    Q_OBJECT
public:
    static WalletIdleNotifier& shared();
    static const char* notificationName() { return "WalletIdleNotificationIdentifier"; }

    void postWhenIdle(WalletDocument* sender);

signals:
    void walletIdle(WalletDocument* sender);

protected:
    void customEvent(QEvent* event) override;
};
