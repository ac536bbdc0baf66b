#pragma once
#include "base/qt/ErrorObject.h"

#include <QList>
#include <QUrl>

#include <functional>

// The wallets a sync run closed, opening again once the run is over: each opens once, and when the
// last has answered, those that could not open are named in one alert, each with its file and why.
class WalletsReopening {
public:
    using Finished = std::function<void()>;

    // `finished` runs once every wallet has answered (after the alert, when there is one).
    WalletsReopening(QList<QUrl> wallets, Finished finished);

    const QList<QUrl>& wallets() const { return m_wallets; }
    // One wallet's answer: opened, or the error (none when the user cancelled its password).
    void answered(const QUrl& wallet, bool opened, const std::optional<ErrorObject>& error);

    // The alert's message and informative text for the wallets that could not open.
    struct Failure {
        QUrl wallet;
        QString reason;
    };
    static QString alertMessage(const QList<Failure>& failures);
    static QString alertInformation(const QList<Failure>& failures);

private:
    QList<QUrl> m_wallets;
    qsizetype m_pending;
    QList<Failure> m_failures;
    Finished m_finished;
};
