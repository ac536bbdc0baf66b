#pragma once

class ErrorObject;

// Receives the errors of wallet operations that have no error out-parameter; the document
// presents them to the user on the next turn of the event loop.
class WalletErrorDelegate {
public:
    virtual ~WalletErrorDelegate() = default;
    // The sender is the facade or model object whose operation failed, for identification only.
    virtual void reportWalletError(const ErrorObject& error, const void* sender) = 0;
};
