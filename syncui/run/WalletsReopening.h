#pragma once
#include "base/qt/ErrorObject.h"

#include <QList>
#include <QUrl>

#include <functional>

// The wallets a sync run closed, opening again once the run is over: each opens once, and when the
// last has answered, those that could not open, and those whose backup at close could not be made,
// are named in one alert, each with its file and why.
class WalletsReopening {
public:
    using Finished = std::function<void()>;

    // A wallet and why it could not be opened again, or backed up.
    struct Failure {
        QUrl wallet;
        QString reason;
    };

    // `finished` runs once every wallet has answered (after the alert, when there is one).
    WalletsReopening(QList<QUrl> wallets, QList<Failure> notBackedUp, Finished finished);

    const QList<QUrl>& wallets() const { return m_wallets; }
    // One wallet's answer: opened, or the error (none when the user cancelled its password).
    void answered(const QUrl& wallet, bool opened, const std::optional<ErrorObject>& error);
    // Quit: the wallets not opened yet stay closed, and nothing more is told.
    void stop() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

    // The run's one alert. Modeless, it blocks no window, so Quit stays at hand; modal after a run
    // that leaves the wallets closed (the quit run), so that it is read before the program goes.
    static void tell(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp, bool modal);
    static QString alertMessage(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp);
    static QString alertInformation(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp);

private:
    QList<QUrl> m_wallets;
    qsizetype m_pending;
    QList<Failure> m_failures;
    QList<Failure> m_notBackedUp;
    Finished m_finished;
    bool m_stopped = false;
};
