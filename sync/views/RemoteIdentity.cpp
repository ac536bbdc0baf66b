/*
 * Captures what identifies a remote wallet, and optionally the local one, keeps it as lines of
 * text, and later judges whether the wallets at hand are still those. A wallet is known by its
 * creation stamp or, with a key ring, by its data key id; either match is enough. The identity is
 * filled from the views, passes through toText and fromText, and comes back as the recorded value
 * that the two judging functions compare with the present wallets. Without a usable record they
 * fall back on what the base copy holds.
 */
#include "sync/views/RemoteIdentity.h"

#include "base/UnicodeConversions.h"
#include "sync/contents/SettingsFields.h"
#include "sync/views/WalletView.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace Sync {

namespace {

constexpr const char* kHeading = "Kestrin sync identity 1";
using SettingsFields::kCreationStamp;
using SettingsFields::kCreationStampSize;

// Two lowercase hex digits per byte, so the bytes 10 and 255 become "0aff". A stamp whose bytes
// are all zero gives an empty string, meaning unknown.
std::string stampOf(const SettingsRecord& settings)
{
    std::string text;
    bool any = false;
    char digits[3];
    for (size_t i = kCreationStamp; i < kCreationStamp + kCreationStampSize; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", settings[i]);
        text += digits;
        any = any || settings[i] != 0;
    }
    return any ? text : std::string();
}

template <class Map>
bool shareAKey(const Map& a, const Map& b)
{
    for (const auto& entry : a)
        if (b.count(entry.first))
            return true;
    return false;
}

std::string stampOf(WalletView& wallet)
{
    SettingsRecord settings{};
    wallet.getSettings(settings);
    return stampOf(settings);
}

uint64_t dataKeyOf(WalletView& wallet) { return wallet.getKeyType() == kKeyTypeKeyRing ? wallet.getKeyId() : 0; }

// One wallet: the same creation stamp, or the same data key of a key ring.
bool oneWallet(const std::string& stamp, uint32_t keyType, uint64_t keyId, const std::string& nowStamp,
               uint32_t nowKeyType, uint64_t nowKeyId)
{
    // An empty stamp and a key id of 0, which dataKeyOf gives without a key ring, are refused
    // first; otherwise two unknowns would compare equal.
    return (!stamp.empty() && stamp == nowStamp) ||
           (keyType == kKeyTypeKeyRing && nowKeyType == kKeyTypeKeyRing && keyId != 0 && keyId == nowKeyId);
}

} // namespace

RemoteIdentity RemoteIdentity::of(WalletView& remote)
{
    RemoteIdentity identity;
    identity.fileStamp = stampOf(remote);
    identity.keyType = remote.getKeyType();
    identity.keyId = dataKeyOf(remote);
    identity.location = remote.getLocationPath();
    return identity;
}

// Must run before toText: knowsLocal is what makes the local lines appear there.
void RemoteIdentity::noteLocal(WalletView& local)
{
    knowsLocal = true;
    localFileStamp = stampOf(local);
    localKeyType = local.getKeyType();
    localKeyId = dataKeyOf(local);
}

std::string RemoteIdentity::toText() const
{
    // The longest text is 44 characters (9 + 10 + 1 for the type line, 7 + 16 + 1 for the id
    // line), so it is never cut.
    char key[64];
    std::snprintf(key, sizeof key, "key-type=%" PRIu32 "\nkey-id=%016" PRIx64 "\n", keyType, keyId);
    std::string text = std::string(kHeading) + "\nfile=" + fileStamp + "\n" + key +
                       "location=" + wideToUtf8String(location.c_str()) + "\n";
    // A mark of 0 means none: both copy lines are left out, the time too.
    if (copyMark) {
        char copy[80];
        std::snprintf(copy, sizeof copy, "copy=%016" PRIx64 "\ncopy-time=%" PRId64 "\n", copyMark, copyTime);
        text += copy;
    }
    if (knowsLocal) {
        char key[80];
        std::snprintf(key, sizeof key, "local-key-type=%" PRIu32 "\nlocal-key-id=%016" PRIx64 "\n", localKeyType,
                      localKeyId);
        text += "local-file=" + localFileStamp + "\n" + key;
    }
    return text;
}

// Gives nothing for another heading, a line without an equals sign, or a key type or id that is
// absent or unreadable. Lines with unknown names are skipped, and the order of the lines is free.
std::optional<RemoteIdentity> RemoteIdentity::fromText(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeading)
        return std::nullopt;
    RemoteIdentity identity;
    bool type = false, id = false, localType = false, localId = false;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        // Split at the first equals sign, so a location may hold more of them: "location=/a=b"
        // gives "/a=b".
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // The two copy branches are entered only when the number cannot be read; a good one has
        // already been stored by the sscanf in the condition.
        if (name == "file")
            identity.fileStamp = value;
        else if (name == "key-type")
            type = std::sscanf(value.c_str(), "%" SCNu32, &identity.keyType) == 1;
        else if (name == "key-id")
            id = std::sscanf(value.c_str(), "%" SCNx64, &identity.keyId) == 1;
        else if (name == "location")
            identity.location = utf8ToWString(value.c_str());
        else if (name == "copy" && std::sscanf(value.c_str(), "%" SCNx64, &identity.copyMark) != 1)
            identity.copyMark = 0;
        else if (name == "copy-time" && std::sscanf(value.c_str(), "%" SCNd64, &identity.copyTime) != 1)
            identity.copyTime = 0;
        else if (name == "local-file")
            identity.localFileStamp = value;
        else if (name == "local-key-type")
            localType = std::sscanf(value.c_str(), "%" SCNu32, &identity.localKeyType) == 1;
        else if (name == "local-key-id")
            localId = std::sscanf(value.c_str(), "%" SCNx64, &identity.localKeyId) == 1;
    }
    if (!type || !id)
        return std::nullopt;
    // A local part that does not read whole says nothing of the local wallet.
    identity.knowsLocal = localType && localId;
    if (!identity.knowsLocal)
        identity.localFileStamp.clear();
    return identity;
}

bool isSameWallet(const std::optional<RemoteIdentity>& recorded, const RemoteIdentity& now, WalletView& local,
                  WalletView& base, bool baseIsNew, WalletView& remote)
{
    // A card id can be pasted into any wallet, and an empty copy says nothing: neither outweighs
    // what the record says.
    if (recorded)
        return oneWallet(recorded->fileStamp, recorded->keyType, recorded->keyId, now.fileStamp, now.keyType,
                         now.keyId);
    CategoryMap baseCategories, remoteCategories;
    // Only a copy made by this very sync is a first sync's: an empty copy an earlier sync kept is
    // judged like any other, or a lost record would let any wallet through. A first sync merges
    // without deleting, but would still hand one wallet's password to the other.
    if (baseIsNew) {
        CategoryMap localCategories;
        local.getCategories(localCategories);
        if (local.cardIndex().empty() && localCategories.empty())
            return true;
        // Refused only when both sides have key rings with different ids; with any other key type
        // on either side there is nothing to compare.
        return local.getKeyType() != kKeyTypeKeyRing || now.keyType != kKeyTypeKeyRing || local.getKeyId() == now.keyId;
    }
    base.getCategories(baseCategories);
    // Two key rings are settled by id alone, whatever cards they share.
    if (base.getKeyType() == kKeyTypeKeyRing && now.keyType == kKeyTypeKeyRing)
        return base.getKeyId() != 0 && base.getKeyId() == now.keyId;
    remote.getCategories(remoteCategories);
    // One common card or category id is enough. An empty base has none, so the answer is then no.
    return shareAKey(remote.cardIndex(), base.cardIndex()) || shareAKey(remoteCategories, baseCategories);
}

bool isSameLocalWallet(const std::optional<RemoteIdentity>& recorded, WalletView& local, WalletView& base,
                       bool baseIsNew, bool heldLastWrite)
{
    // Nothing recorded can outweigh these: a new base has no earlier local wallet to differ from.
    if (baseIsNew || heldLastWrite)
        return true;
    if (recorded && recorded->knowsLocal)
        return oneWallet(recorded->localFileStamp, recorded->localKeyType, recorded->localKeyId, stampOf(local),
                         local.getKeyType(), dataKeyOf(local));
    // A record from before the local wallet was told, or none: only a data key can say.
    if (base.getKeyType() == kKeyTypeKeyRing && local.getKeyType() == kKeyTypeKeyRing && base.getKeyId() != 0)
        return base.getKeyId() == local.getKeyId();
    // With nothing to compare, the local wallet is accepted, also when the base's key id is 0,
    // where isSameWallet refuses.
    return true;
}

} // namespace Sync
