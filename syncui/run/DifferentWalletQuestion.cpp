/*
 * Builds and shows the question whether two different wallets are to be merged. The value of
 * DifferentWalletAt picks both the question and the explanation below it, because the wallet that
 * takes on the other's identity and password differs between the two cases. The main-thread
 * function shows the alert; the sync-thread function only carries the call over to the main thread
 * and brings the answer back.
 */
#include "syncui/run/DifferentWalletQuestion.h"

#include "appkit/Alert.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

// The text has %1 for the wallet's name and %2 for the location, and a translation may put them in
// either order.
QString questionAbout(Sync::DifferentWalletAt where)
{
    if (where == Sync::DifferentWalletAt::ThisComputer)
        return QCoreApplication::translate("SyncController",
                                           "The wallet '%1' on this computer is not the wallet that was synchronized "
                                           "with '%2', but a different wallet in its place: the wallet synchronized "
                                           "there was renamed, moved or replaced.  Would you like Kestrin to merge "
                                           "the two?");
    return QCoreApplication::translate("SyncController",
                                       "The wallet at '%2' is not the wallet '%1' or a copy of it, but a different "
                                       "wallet of the same name.  Would you like Kestrin to merge the two?");
}

QString mergeMeans(Sync::DifferentWalletAt where)
{
    if (where == Sync::DifferentWalletAt::ThisComputer)
        return QCoreApplication::translate("SyncController",
                                           "Merging keeps every card of both wallets and deletes none; this wallet "
                                           "then becomes the wallet at the location and opens with that wallet's "
                                           "password.  If you pick Don't Merge, neither wallet is changed.");
    return QCoreApplication::translate("SyncController",
                                       "Merging keeps every card of both wallets and deletes none; the wallet at the "
                                       "location then becomes this wallet and opens with its password.  If you pick "
                                       "Don't Merge, neither wallet is changed.");
}

} // namespace

bool userChoosesToMergeDifferentWallet(QWidget* parent, const std::wstring& walletName, const std::wstring& location,
                                       Sync::DifferentWalletAt where)
{
    // Both strings go into one arg call, which fills the places in a single pass: a wallet named
    // 'A %2' keeps its name instead of having the location put into it.
    Alert alert = Alert::alertWithTitle(
        questionAbout(where).arg(QString::fromStdWString(walletName), QString::fromStdWString(location)),
        mergeMeans(where), QCoreApplication::translate("SyncController", "Don't Merge"),
        QCoreApplication::translate("SyncController", "Merge"));
    alert.parentWindow = parent;
    // Merge is the second button, so any other result counts as Don't Merge.
    return alert.runModal() == Alert::secondButtonReturn;
}

bool userChoosesToMergeDifferentWalletFromSyncThread(QWidget* parent, const std::wstring& walletName,
                                                     const std::wstring& location, Sync::DifferentWalletAt where)
{
    bool merge = false;
    // Becomes null if the window is destroyed before the question gets its turn; the alert then
    // has no parent.
    const QPointer<QWidget> window = parent;
    // The calling thread sleeps until the lambda has run, which keeps the captured references
    // valid. Called on the main thread it would wait for itself forever.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] { merge = userChoosesToMergeDifferentWallet(window.data(), walletName, location, where); },
        Qt::BlockingQueuedConnection);
    return merge;
}
