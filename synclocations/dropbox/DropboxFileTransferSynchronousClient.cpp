/*
 * Blocks the calling thread until one Dropbox request has ended, while that thread's events are
 * still handled so that a reply arriving there can be delivered. The completion callbacks copy
 * their arguments into the fields and then call stopRunLoop, which ends the loop in
 * runSynchronously. The stop flag is never set back, so an object serves a single wait.
 */
#include "synclocations/dropbox/DropboxFileTransferSynchronousClient.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kSliceMilliseconds = 1000;

} // namespace

uint32_t DropboxFileTransferSynchronousClient::runSynchronously()
{
    QEventLoop loop; // gives the thread an event dispatcher when it has none yet
    {
        QMutexLocker locker(&m_lock);
        m_runLoop = QThread::currentThread()->eventDispatcher();
    }
    // No slice lasts longer than a second, whatever wakes the loop or not.
    QTimer slice;
    slice.start(kSliceMilliseconds);
    do {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    } while (!m_stop);
    // Cleared under the lock, so that a stopRunLoop on another thread either wakes the dispatcher
    // before this point or finds null, and never uses the pointer after the wait is over.
    QMutexLocker locker(&m_lock);
    m_runLoop = nullptr;
    return m_result;
}

void DropboxFileTransferSynchronousClient::stopRunLoop()
{
    // The flag is set before the wake-up: a loop woken first could still read false and wait for
    // another slice.
    m_stop = true;
    QMutexLocker locker(&m_lock);
    if (m_runLoop)
        m_runLoop->wakeUp();
}

void DropboxFileTransferSynchronousClient::LoginCompleted(const LoginCompletedEventArgs& args)
{
    m_result = args.result();
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args)
{
    m_result = args.result();
    m_accountInfo = args.accountInfo();
    // The account info counts as present only with result 0; after a failure the copied value is
    // not to be relied on.
    m_hasAccountInfo = args.result() == 0;
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::GetDropboxCloudWalletsCompleted(
    const GetDropboxCloudWalletsCompletedEventArgs& args)
{
    m_result = args.result();
    m_walletList = args.dropboxCloudWallets();
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::DownloadWalletCompleted(const DownloadWalletCompletedEventArgs& args)
{
    m_result = args.result();
    m_revision = args.revision();
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::UploadWalletCompleted(const UploadWalletCompletedEventArgs& args)
{
    m_result = args.result();
    m_revision = args.revision();
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs& args)
{
    m_result = args.result();
    m_walletExists = args.walletExists();
    stopRunLoop();
}

void DropboxFileTransferSynchronousClient::GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs& args)
{
    m_result = args.result();
    m_revision = args.revision();
    stopRunLoop();
}
