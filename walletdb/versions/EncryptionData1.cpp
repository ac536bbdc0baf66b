/*
 * Lets settings with a version up to 2 through untested and hands later ones to EncryptionData5.
 */
#include "walletdb/versions/EncryptionData1.h"

#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

uint32_t EncryptionData1::applySettings(const SettingsRecord& settings)
{
    if (settings.get16(SettingsRecord::VERSION) <= 2)
        return RESULT_OK;
    return EncryptionData5::applySettings(settings);
}

} // namespace DBWallet
