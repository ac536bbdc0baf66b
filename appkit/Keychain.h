#pragma once
#include "base/qt/ErrorObject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Generic password items in the Secret Service (the user's login keyring), addressed as the
// application's keychain addresses them: a service, an account and, for shared items, an access
// group. Results are keychain statuses, so callers keep one meaning of failure.
namespace Keychain {

constexpr int32_t statusSuccess = 0;
constexpr int32_t statusItemNotFound = -25300;
constexpr int32_t statusDuplicateItem = -25299;
constexpr int32_t statusInteractionNotAllowed = -25308;
constexpr int32_t statusUserCanceled = -128;
constexpr int32_t statusDecode = -67671;
// Any other failure of the service.
constexpr int32_t statusServiceFailure = -67585;

struct Address {
    QString service;
    QString account;
    QString accessGroup; // empty: none
};

struct Result {
    int32_t status = statusSuccess;
    // The service's own message, when it gave one.
    QString message;
    bool ok() const { return status == statusSuccess; }
};

// Adds an item; an existing item at the address fails with statusDuplicateItem.
Result add(const Address& address, const QByteArray& data, const QString& label);
// Adds the item, or replaces the data of the one at the address, in one step: when it fails, what
// was there stays.
Result store(const Address& address, const QByteArray& data, const QString& label);
// Both writes unlock the keyring when they have to, as copyData does: one left locked answers
// statusInteractionNotAllowed and nothing is written; once the user declined to unlock it, no write
// or lookup asks again until it is found unlocked.
// Reads the item's data; the keyring is unlocked when it has to be. A keyring left locked answers
// statusInteractionNotAllowed, never statusItemNotFound; once the user declined to unlock it, no
// lookup asks again until it is found unlocked.
Result copyData(const Address& address, QByteArray& data);
// While one lives, no lookup or write asks the user to unlock the keyring: a locked keyring answers
// statusInteractionNotAllowed at once (at Quit no one may be there to answer).
class UserInteractionWithheld {
public:
    UserInteractionWithheld();
    ~UserInteractionWithheld();
    UserInteractionWithheld(const UserInteractionWithheld&) = delete;
    UserInteractionWithheld& operator=(const UserInteractionWithheld&) = delete;
};

// Tests for the item without unlocking anything: a locked item answers
// statusInteractionNotAllowed.
Result exists(const Address& address);
Result remove(const Address& address);

// The error of a status in "NSOSStatusErrorDomain", the service's message as its description.
ErrorObject errorWithStatus(const Result& result);

// Only for tests: the next add or store fails with statusServiceFailure, as when the service
// refuses a write.
void failNextWriteForTesting();

} // namespace Keychain
