#include "sync/merge/MergeCompatibility.h"

#include "sync/contents/SettingsFields.h"
#include "sync/log/HeldLogLines.h"
#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/merge/PasswordRecency.h"
#include "sync/passwords/PasswordList.h"
#include "sync/views/WalletSoundness.h"
#include "sync/views/WalletView.h"

#include <string>
#include <utility>

namespace Sync {

namespace {

// Key records of another data key, and records that do not link up.
constexpr int32_t kNoSuchRecord = 46;
constexpr int32_t kKeysDoNotFit = 56;

// Made or set without a password: the program's built-in key opens it, which is no password of the
// user's.
bool usesBuiltInKey(WalletView& side)
{
    SettingsRecord settings{};
    side.getSettings(settings);
    return (SettingsFields::get16(settings, SettingsFields::kFlags) & SettingsFields::kFlagNoPassword) != 0;
}

// After unlock: the password that opened the side.
bool opensWithUserPassword(WalletView& side) { return side.getPassword()[0] != 0 && !usesBuiltInKey(side); }

bool hasUserPassword(WalletView& side) { return !side.hasEmptyPassword() && !usesBuiltInKey(side); }

// The line names the wallet as it was called when the change was made.
std::function<void(BaseLog&)> reencryptedLine(WalletView& side)
{
    return [name = side.getDisplayName()](BaseLog& log) { log.logWalletReencryptedBySync(name.c_str()); };
}

// Read before the destination takes the source's ring, and with it the source's time.
std::function<void(BaseLog&)> passwordTakenLines(WalletView& source, WalletView& destination)
{
    return [from = source.getDisplayName(), keptSetAt = passwordSetTime(source), to = destination.getDisplayName(),
            replacedSetAt = passwordSetTime(destination)](BaseLog& log) {
        log.logWalletPasswordUpdated(to.c_str());
        log.logPasswordKept(from.c_str(), keptSetAt, to.c_str(), replacedSetAt);
    };
}

} // namespace

bool unlockWithRemotePassword(WalletView& local, WalletView& remote)
{
    PasswordList candidates;
    candidates.addUniquePassword(std::wstring(remote.getPassword()));
    return local.unlock(&candidates) && remote.unlock(&candidates);
}

bool reconcileCardKeys(WalletView& local, WalletView& remote, HeldLogLines& afterCommit, Keeper keeper)
{
    if (!unlockWithRemotePassword(local, remote))
        return false;
    const int64_t localKey = static_cast<int64_t>(local.getKeyId());
    const int64_t remoteKey = static_cast<int64_t>(remote.getKeyId());
    const bool localHasPassword = opensWithUserPassword(local), remoteHasPassword = opensWithUserPassword(remote);
    bool localKeeps = false;
    if (keeper != Keeper::ByRules)
        localKeeps = keeper == Keeper::Local;
    else if (localHasPassword != remoteHasPassword)
        localKeeps = localHasPassword;
    else
        localKeeps = localKey < remoteKey;
    WalletView& keeping = localKeeps ? local : remote;
    WalletView& other = localKeeps ? remote : local;
    CardKey key;
    keeping.getCardKey(key);
    other.reencryptCards(key, keeping.getKeyId());
    afterCommit.afterCommitOf({&other}, reencryptedLine(other));
    local.lock();
    remote.lock();
    return true;
}

void checkMergeCompatibility(WalletView& local, WalletView& remote, Log& log, HeldLogLines& afterCommit, Keeper keeper)
{
    if (local.getEncryptionType() != remote.getEncryptionType())
        throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONTYPES);
    const uint32_t localType = local.getKeyType();
    const uint32_t remoteType = remote.getKeyType();
    if (localType != remoteType) {
        if (!unlockWithRemotePassword(local, remote))
            throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYTYPES);
        log.logDifferentVersions(local.getDisplayName().c_str(), static_cast<uint32_t>(local.getDatabaseVersion()),
                                 remote.getDisplayName().c_str(), static_cast<uint32_t>(remote.getDatabaseVersion()));
        return;
    }
    if (localType == kKeyTypeKeyRing) {
        if (local.getKeyId() != remote.getKeyId() && !reconcileCardKeys(local, remote, afterCommit, keeper))
            throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYS);
        return;
    }
    if (localType == kKeyTypePassword) {
        KeyInfo localInfo, remoteInfo;
        local.getKeyInfo(localInfo);
        remote.getKeyInfo(remoteInfo);
        // A two-way merge never chooses one password over the other.
        if (localInfo != remoteInfo)
            throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTPASSWORDS);
        return;
    }
    throw SyncException(IDS_SYNCEXCEPTION_UNRECOGNIZEDENCRYPTIONTYPE);
}

void copyKeyRing(WalletView& source, WalletView& destination, WalletView& lastSync, HeldLogLines& afterCommit)
{
    SettingsRecord settings{};
    source.getSettings(settings);
    const KeyRing ring = source.getKeyRing();
    std::function<void(BaseLog&)> lines = passwordTakenLines(source, destination);
    try {
        destination.mergeKeyRing(ring, settings);
    } catch (const DBWalletSyncException& exception) {
        // The rings share their data key (the card keys were reconciled): records that do not
        // link up are the source's damage.
        const int32_t code = exception.getDatabaseCode();
        if (code != kNoSuchRecord && code != kKeysDoNotFit)
            throw;
        throwDamagedWallet(source, resourceText(IDS_SYNCFAULT_KEYRING));
    }
    afterCommit.afterCommitOf({&destination}, std::move(lines));
    lastSync.replaceKeyRing(ring);
}

void reconcileKeyRings(WalletView& local, WalletView& remote, WalletView& lastSync, HeldLogLines& afterCommit,
                       Keeper keeper, uint64_t agreedPasswordKey)
{
    if (local.getKeyType() != kKeyTypeKeyRing || remote.getKeyType() != kKeyTypeKeyRing)
        return;
    const int64_t localKey = static_cast<int64_t>(local.getPasswordKeyId());
    const int64_t remoteKey = static_cast<int64_t>(remote.getPasswordKeyId());
    const int64_t baseKey = static_cast<int64_t>(lastSync.getPasswordKeyId());
    const int64_t agreedKey = agreedPasswordKey ? static_cast<int64_t>(agreedPasswordKey) : baseKey;
    if (localKey == remoteKey) {
        if (baseKey != localKey)
            lastSync.replaceKeyRing(local.getKeyRing());
        return;
    }
    bool localIsSource = false;
    const NewerPassword newer = newerPassword(local, remote);
    const bool localHasPassword = hasUserPassword(local);
    if (keeper != Keeper::ByRules)
        localIsSource = keeper == Keeper::Local;
    // A user's password is never replaced by none, however recently the other side went without.
    else if (localHasPassword != hasUserPassword(remote))
        localIsSource = localHasPassword;
    // A password never goes back: not when the base was dropped, is older than one side, or a side
    // is a file restored from before the change.
    else if (newer != NewerPassword::Unknown)
        localIsSource = newer == NewerPassword::Local;
    else if (remoteKey == agreedKey)
        localIsSource = true;
    else if (localKey == agreedKey)
        localIsSource = false;
    else
        localIsSource = localKey > remoteKey;
    if (localIsSource)
        copyKeyRing(local, remote, lastSync, afterCommit);
    else
        copyKeyRing(remote, local, lastSync, afterCommit);
}

} // namespace Sync
