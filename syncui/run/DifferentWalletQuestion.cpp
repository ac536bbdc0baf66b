#include "syncui/run/DifferentWalletQuestion.h"

#include "appkit/Alert.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

bool userChoosesToMergeDifferentWallet(QWidget* parent, const std::wstring& walletName, const std::wstring& location)
{
    Alert alert = Alert::alertWithTitle(
        QCoreApplication::translate("SyncController",
                                    "The wallet at '%2' is not the wallet '%1' or a copy of it, but a different "
                                    "wallet of the same name.  Would you like Kestrin to merge the two?")
            .arg(QString::fromStdWString(walletName), QString::fromStdWString(location)),
        QCoreApplication::translate("SyncController",
                                    "Merging keeps every card of both wallets and deletes none; the wallet at the "
                                    "location then becomes this wallet and opens with its password.  If you pick "
                                    "Don't Merge, neither wallet is changed."),
        QCoreApplication::translate("SyncController", "Don't Merge"),
        QCoreApplication::translate("SyncController", "Merge"));
    alert.parentWindow = parent;
    return alert.runModal() == Alert::secondButtonReturn;
}

bool userChoosesToMergeDifferentWalletFromSyncThread(QWidget* parent, const std::wstring& walletName,
                                                     const std::wstring& location)
{
    bool merge = false;
    const QPointer<QWidget> window = parent;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] { merge = userChoosesToMergeDifferentWallet(window.data(), walletName, location); },
        Qt::BlockingQueuedConnection);
    return merge;
}
