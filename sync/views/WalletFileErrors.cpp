/*
 * Sorts the engine's result codes into kinds of failure and raises the matching error for a wallet
 * file. Two predicates only classify a code; two throwing helpers build the message from the
 * side's name and either fixed advice or the engine's own text. The helpers do not check the code
 * themselves, so the caller decides first which one fits.
 */
#include "sync/views/WalletFileErrors.h"

#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/views/WalletSoundness.h"
#include "sync/views/WalletView.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <set>

namespace Sync {

bool isInvalidFile(uint32_t code)
{
    using namespace WalletFileCode;
    return code == kInvalidFile || code == kNotAWallet || code == kEmptyFile;
}

// Takes a signed code, while the engine's constants are compared as unsigned.
bool isDamageCode(int32_t code)
{
    using namespace DBWallet;
    // Built on the first call and kept for later ones.
    static const std::set<uint32_t> codes = {DBA_INVALID_HEADER,
                                             DBA_FILE_READ,
                                             DBA_SIGNATURE,
                                             DBA_CHECKSUM,
                                             DBA_BLKSIZE,
                                             DBA_VERSION,
                                             DBA_SECTION_NUMBER,
                                             DBA_INVALID_BLOCK,
                                             DBA_INVALID_BUFFER,
                                             DBA_RECORD_TYPE,
                                             DBA_RECORD_NOT_PRESENT,
                                             DBA_ERR_SIZE_ZERO_FILE,
                                             DBW_APPLICATION_ID,
                                             DBW_DATABASE_FORMAT,
                                             DBW_CATEGORIES_NOT_OPEN,
                                             DBW_RECORD_NOT_FOUND,
                                             DBW_INVALID_RECORD_LENGTH,
                                             DBW_ENCRYPTION_TYPE,
                                             DBW_ENCRYPTION_NOT_INITIALIZED,
                                             DBW_ERR_SXN_NOT_FOUND,
                                             DDR_INVALID_FIELD_LENGTH,
                                             DDR_INVALID_FIELD_TYPE,
                                             DDR_INVALID_VALUE,
                                             DCR_CANT_DECRYPT,
                                             RAR_SECTION_KIND,
                                             RAR_RANGE,
                                             DBS_TABLE_DOES_NOT_EXIST};
    // Zero and negative codes are ruled out before the cast, which would turn -1 into 4294967295.
    return code > 0 && codes.count(static_cast<uint32_t>(code)) != 0;
}

// Does not return. Callers test for the invalid-file code ahead of their general check, so that
// this message wins over the one for a failed step.
void throwNotAWallet(WalletView& side)
{
    throw SyncException(IDS_SYNCEXCEPTION_INVALIDWALLETFILE, side.getMessageName().c_str(), damageAdvice().c_str());
}

void throwDamaged(WalletView& side, uint32_t code)
{
    std::wstring detail;
    // The result of the search is not used: if no text is put into detail, it stays empty and is
    // passed on that way, which is why back() is guarded below.
    findDatabaseErrorText(code, detail);
    // The engine's text is a sentence; here it stands inside one.
    if (!detail.empty() && detail.back() == L'.')
        detail.pop_back();
    throwDamagedWallet(side, detail);
}

} // namespace Sync
