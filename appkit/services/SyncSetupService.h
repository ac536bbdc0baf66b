#pragma once
#include "base/qt/ErrorObject.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// In a namespace of their own: the sync engine has classes of the same names, and a program
// linking both must not merge their inline members.
namespace shellsync {

// A wallet kept inside a cloud wallet container at a cloud location. Every call works in the
// background and calls its completion once, on the main thread.
class CloudWallet {
public:
    using Done = std::function<void(const std::optional<ErrorObject>&)>;
    using Answer = std::function<void(bool, const std::optional<ErrorObject>&)>;
    using Text = std::function<void(const QString&, const std::optional<ErrorObject>&)>;

    virtual ~CloudWallet() = default;
    virtual void doesCloudWalletExist(Answer completion) = 0;
    virtual void doesCloudWalletHavePassword(Answer completion) = 0;
    virtual void getHint(Text completion) = 0;
    virtual void isPasswordValid(const QString& password, Answer completion) = 0;
    // noPassword: the cloud wallet is to have none.
    virtual void changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                           const QString& currentLocalPassword, Done completion) = 0;
    // Stops pending work; its completion does not come.
    virtual void cancel() = 0;
};

struct WalletTargetLink;

// A place a wallet syncs with.
class SyncTarget {
public:
    virtual ~SyncTarget() = default;
    virtual bool isCloud() const = 0;
    // The service's name as messages show it ("Dropbox").
    virtual QString serviceName() const = 0;
    // The cloud wallet of the link's wallet at this target, made after the target's kind
    // (Dropbox, iCloud Drive or a cloud drive service); none for other kinds.
    virtual std::shared_ptr<CloudWallet> makeCloudWallet(const WalletTargetLink& link) = 0;
};

struct WalletTargetLink {
    std::shared_ptr<SyncTarget> target;
    int32_t direction = 0; // 0: both ways
    QString walletPath;
    QString walletFileName;
};

// The saved sync set-up.
class SyncSetup {
public:
    virtual ~SyncSetup() = default;
    virtual void load() = 0;
    // The links of the wallet at that path, in their order.
    virtual QList<WalletTargetLink> getWalletTargetLinksForWallet(const QString& walletPath) = 0;
};

} // namespace shellsync

using shellsync::CloudWallet;
using shellsync::SyncSetup;
using shellsync::SyncTarget;
using shellsync::WalletTargetLink;
