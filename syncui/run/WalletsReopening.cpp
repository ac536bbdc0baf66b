#include "syncui/run/WalletsReopening.h"

#include "appkit/Alert.h"
#include "appkit/KestrinError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("WalletsReopening", text); }

QString shownPath(const QUrl& wallet) { return QDir::toNativeSeparators(wallet.toLocalFile()); }

} // namespace

WalletsReopening::WalletsReopening(QList<QUrl> wallets, Finished finished)
    : m_wallets(std::move(wallets)), m_pending(m_wallets.size()), m_finished(std::move(finished))
{}

void WalletsReopening::answered(const QUrl& wallet, bool opened, const std::optional<ErrorObject>& error)
{
    // A password prompt the user cancelled is a choice, not a failure.
    if (!opened && !(error && CocoaErrors::isUserCancelled(*error)))
        m_failures.append({wallet, error ? error->localizedDescription() : tr("The wallet did not open.")});
    if (--m_pending > 0)
        return;
    // Nothing waits for the user's answer: the alert blocks no window, so Quit stays at hand.
    if (!m_failures.isEmpty())
        Alert::alertWithTitle(alertMessage(m_failures), alertInformation(m_failures), tr("OK"), QString())
            .showModeless();
    if (m_finished)
        m_finished();
}

QString WalletsReopening::alertMessage(const QList<Failure>& failures)
{
    if (failures.size() == 1)
        return tr("The wallet \u201c%1\u201d could not be opened again after the sync.")
            .arg(QFileInfo(failures.first().wallet.toLocalFile()).fileName());
    return tr("%1 wallets could not be opened again after the sync.").arg(failures.size());
}

QString WalletsReopening::alertInformation(const QList<Failure>& failures)
{
    QStringList lines;
    for (const Failure& failure : failures)
        lines << tr("%1: %2").arg(shownPath(failure.wallet), failure.reason);
    return lines.join(QStringLiteral("\n\n"));
}
