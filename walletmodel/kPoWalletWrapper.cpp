/*
 * Runs the wallet conversion on a path and turns its result code into a bool; the optional error
 * is written on failure alone.
 */
#include "walletmodel/kPoWalletWrapper.h"

#include "base/QtStrings.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/ConvertKpoWallet.h"

bool kPoWalletWrapper::kPoWalletConvert(const QString& path, WalletError* error)
{
    const uint32_t result = convertKpoWallet(wideCString(path).c_str());
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}
