/*
 * Tries two fixed passwords in turn on the old file, answering with the second attempt's code when
 * the first fails, and removes the new file's password before its last commit.
 */
#include "walletdb/upgrade/TemplateUpgrader.h"

#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

const wchar_t* const TemplateUpgrader::kFirstTemplatePassword = L"738";
const wchar_t* const TemplateUpgrader::kSecondTemplatePassword = L"tqm";

uint32_t TemplateUpgrader::unlockSourceWithoutPassword()
{
    const uint32_t code = source().providePassword(kFirstTemplatePassword);
    if (code == RESULT_OK)
        return code;
    return source().providePassword(kSecondTemplatePassword);
}

uint32_t TemplateUpgrader::finishUpgrade() { return target().setNoPassword(); }

} // namespace DBWallet
