/*
 * Turns an error code into the message the base ErrorObject carries, by way of a fixed table. The
 * constructor builds the user info from the code before handing both to the base class.
 */
#include "appkit/KestrinError.h"

#include <array>

namespace {

// The position is the code, so 0 is the field type message and 3 the missing connection.
// Reordering or inserting entries would change what existing codes say.
const std::array<const char*, 10> kMessages = {
    "The field type you selected is incompatible with the information currently in the field.  Please delete the "
    "information in the field before attempting to change the type.",
    "You may not change the wallet's file name",
    "You may not choose a file that already exists. If you want to set up an existing wallet, please open the wallet "
    "first and then set up sync.",
    "There is no Internet connection.",
    "could not decode encryption key.",
    "Could not encrypt credentials.",
    "Could not decode credentials.",
    "Could not decrypt credentials.",
    "Kestrin files may not be stored directly in iCloud.  Use Sync Manager to set up synchronization with iCloud.",
    "Could not start sync because there is already another sync in progress",
};

} // namespace

KestrinError::KestrinError(int32_t code) : ErrorObject(errorDomain, code, userinfoForCode(code)) {}

QVariantMap KestrinError::userinfoForCode(int32_t code)
{
    // As unsigned, -1 becomes 4294967295, so the one comparison below covers both ends of the
    // range; 9 is the last code with a message of its own.
    const auto index = static_cast<uint32_t>(code);
    const QString message =
        index < kMessages.size() ? QString::fromUtf8(kMessages[index]) : QStringLiteral("Unknown error");
    return {{localizedDescriptionKey, message}};
}
