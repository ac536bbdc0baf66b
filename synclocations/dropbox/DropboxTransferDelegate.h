#pragma once
#include "synclocations/dropbox/DropboxEventArgs.h"

// Who hears the end of a DropboxFileTransfer2 request: exactly one call per request, on the thread
// that started it, after the starting call has returned.
class DropboxTransferDelegate {
public:
    virtual void LoginCompleted(const LoginCompletedEventArgs& args) = 0;
    virtual void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args) = 0;
    virtual void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args) = 0;
    virtual void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs& args) = 0;
    virtual void UploadWalletCompleted(const UploadWalletCompletedEventArgs& args) = 0;
    virtual void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs& args) = 0;
    virtual void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs& args) = 0;
    // The sign-in needs a window: the delegate answers with verifyLoginWithController.
    virtual void authorizeFromViewController() = 0;

protected:
    ~DropboxTransferDelegate() = default;
};

// One of the delegate's end calls, as data: its name in the debug log and the method.
template <class Args>
struct DropboxDelegateCall {
    const char* name;
    void (DropboxTransferDelegate::*method)(const Args&);
};
