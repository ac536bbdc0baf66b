#include "syncui/run/WalletsReopening.h"

#include "appkit/Alert.h"
#include "appkit/KestrinError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("WalletsReopening", text); }

QString shownPath(const QUrl& wallet) { return QDir::toNativeSeparators(wallet.toLocalFile()); }

QString fileName(const QUrl& wallet) { return QFileInfo(wallet.toLocalFile()).fileName(); }

} // namespace

WalletsReopening::WalletsReopening(QList<QUrl> wallets, QList<Failure> notBackedUp, Finished finished)
    : m_wallets(std::move(wallets)), m_pending(m_wallets.size()), m_notBackedUp(std::move(notBackedUp)),
      m_finished(std::move(finished))
{}

void WalletsReopening::answered(const QUrl& wallet, bool opened, const std::optional<ErrorObject>& error)
{
    if (m_stopped)
        return;
    // A password prompt the user cancelled is a choice, not a failure.
    if (!opened && !(error && CocoaErrors::isUserCancelled(*error)))
        m_failures.append({wallet, error ? error->localizedDescription() : tr("The wallet did not open.")});
    if (--m_pending > 0)
        return;
    if (!m_failures.isEmpty() || !m_notBackedUp.isEmpty())
        tell(m_failures, m_notBackedUp, false);
    if (m_finished)
        m_finished();
}

void WalletsReopening::tell(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp, bool modal)
{
    Alert alert = Alert::alertWithTitle(alertMessage(notReopened, notBackedUp),
                                        alertInformation(notReopened, notBackedUp), tr("OK"), QString());
    if (modal)
        alert.runModal();
    else
        alert.showModeless();
}

QString WalletsReopening::alertMessage(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp)
{
    if (notBackedUp.isEmpty()) {
        if (notReopened.size() == 1)
            return tr("The wallet \u201c%1\u201d could not be opened again after the sync.")
                .arg(fileName(notReopened.first().wallet));
        return tr("%1 wallets could not be opened again after the sync.").arg(notReopened.size());
    }
    if (notReopened.isEmpty()) {
        if (notBackedUp.size() == 1)
            return tr("The file '%1' could not be backed up.").arg(shownPath(notBackedUp.first().wallet));
        return tr("%1 wallets could not be backed up.").arg(notBackedUp.size());
    }
    QSet<QUrl> wallets;
    for (const QList<Failure>* failures : {&notReopened, &notBackedUp})
        for (const Failure& failure : *failures)
            wallets.insert(failure.wallet);
    if (wallets.size() == 1)
        return tr("The wallet \u201c%1\u201d could not be backed up or opened again after the sync.")
            .arg(fileName(*wallets.begin()));
    return tr("%1 wallets could not be backed up or opened again after the sync.").arg(wallets.size());
}

QString WalletsReopening::alertInformation(const QList<Failure>& notReopened, const QList<Failure>& notBackedUp)
{
    QStringList lines;
    for (const QList<Failure>* failures : {&notReopened, &notBackedUp})
        for (const Failure& failure : *failures)
            lines << tr("%1: %2").arg(shownPath(failure.wallet), failure.reason);
    return lines.join(QStringLiteral("\n\n"));
}
