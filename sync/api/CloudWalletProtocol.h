#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the security and set-up windows ask of a wallet kept at a cloud place, whichever the place
// (a cloud drive, Dropbox, iCloud Drive). Each question is answered once, on the main thread, never
// inside the call that asked; an empty completion is allowed and then nothing is called. A window
// asks one question at a time of one object.
class CloudWalletProtocol {
public:
    using Answer = std::function<void(bool, const std::optional<ErrorObject>&)>;
    using HintAnswer = std::function<void(const QString&, const std::optional<ErrorObject>&)>;

    virtual ~CloudWalletProtocol() = default;

    virtual void doesCloudWalletExistWithCompletion(Answer completion) = 0;
    virtual void doesCloudWalletHavePasswordWithCompletion(Answer completion) = 0;
    // The hint is empty when there is none or on error.
    virtual void getHintWithCompletion(HintAnswer completion) = 0;
    virtual void isPasswordValid(const QString& password, Answer completion) = 0;
    // removePassword: the cloud wallet is to have no password; the new password and hint are then
    // not used. currentLocalPassword unlocks the cloud wallet first when it is not empty.
    virtual void changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                           const QString& currentLocalPassword, Answer completion) = 0;
    // Asks the question under way to stop; it then answers NO.
    virtual void cancel() = 0;
};

// The error a cloud wallet hands the windows for a failed sync step: the code is the sync message
// number and the description the message's text as the sync engine formatted it.
class CloudWalletError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("com.zoverivir.Kestrin.Tandrel.ErrorDomain");

    CloudWalletError(uint32_t messageNumber, const QString& text)
        : ErrorObject(errorDomain, messageNumber, {{localizedDescriptionKey, text}})
    {}
};
