#pragma once
#include "walletdb/WalletDatabase.h"

namespace DBWallet {

// A wallet database that does nothing: every operation answers a harmless default, and those
// that can fail answer the result code given at construction (64 under the common
// implementation, 15 while a wallet has no file open).
class WalletDbNull : public WalletDatabase {
public:
    explicit WalletDbNull(uint32_t defaultResult) : m_defaultResult(defaultResult) {}

    [[nodiscard]] uint32_t defaultResult() const { return m_defaultResult; }

#define WALLET_DATABASE_FALLBACK_CODE return m_defaultResult;
#define WALLET_DATABASE_FALLBACK_ZERO return {};
#define WALLET_DATABASE_FALLBACK_NOTHING return;
#define WALLET_DATABASE_FALLBACK_EMPTY return L"";
#define WALLET_DATABASE_FALLBACK_NULLREF return nullptr;
#define WALLET_DATABASE_OPERATION(result, name, parameters, arguments, fallback)                                       \
    result name parameters override                                                                                    \
    {                                                                                                                  \
        ignoreArguments arguments;                                                                                     \
        WALLET_DATABASE_FALLBACK_##fallback                                                                            \
    }
#include "walletdb/WalletDatabaseOperations.h"
#undef WALLET_DATABASE_OPERATION
#undef WALLET_DATABASE_FALLBACK_CODE
#undef WALLET_DATABASE_FALLBACK_ZERO
#undef WALLET_DATABASE_FALLBACK_NOTHING
#undef WALLET_DATABASE_FALLBACK_EMPTY
#undef WALLET_DATABASE_FALLBACK_NULLREF

protected:
    uint32_t m_defaultResult;

private:
    template <class... Arguments>
    static void ignoreArguments(const Arguments&...)
    {}
};

} // namespace DBWallet
