/*
 * Edits an existing wallet file for a test: the constructor opens it with the password, and each
 * edit runs inside the test wallet's change() and returns a code in which zero means success.
 */
#include "synclocations/clouddrive/tests/support/WalletEdits.h"

#include "walletdb/DDCardRec.h"

namespace clouddrivetesting {

using DBWallet::DDCardRec;

OpenWallet::OpenWallet(const std::wstring& path, const wchar_t* password) : wallet(path, 0, nullptr)
{
    (void)wallet.wallet.providePassword(password);
}

uint32_t OpenWallet::editNotes(uint64_t id, const wchar_t* notes)
{
    return wallet.change([&]() -> uint32_t {
        DDCardRec card;
        if (uint32_t code = wallet.wallet.getCard(id, card))
            return code;
        // The card is decrypted before its notes are set, and the first non-zero code ends the
        // edit before updateCard stores anything.
        if (uint32_t code = card.DecryptWith(*wallet.wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (uint32_t code = card.SetCharField(DDCardRec::NOTES, notes))
            return code;
        return wallet.wallet.updateCard(id, card, true);
    });
}

uint32_t OpenWallet::deleteCard(uint64_t id)
{
    return wallet.change([&] { return wallet.wallet.deleteCard(id, true, nullptr); });
}

} // namespace clouddrivetesting
