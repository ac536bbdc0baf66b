/*
 * Calls the operations named in WalletDatabaseOperations.h on a null wallet database and checks
 * that each answers with its listed default. The list is expanded by macro into checkOperation
 * calls, which make up arguments through callWithStandIns and pass the result to expectFallback.
 * Signatures are deduced from member pointers, so a changed parameter list needs no edit here,
 * while an added operation changes the expected count. A second test spells out some defaults by
 * hand and checks that out values stay untouched.
 */
#include "walletdb/WalletDbNull.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <tuple>
#include <type_traits>

using namespace DBWallet;

namespace {

// A stand-in argument of any parameter type. Types the interface only names (records,
// categories, cryptors) get untouched storage: a null database never looks at them.
template <class T>
concept Complete = requires
{
    sizeof(T);
};

// Makes one argument. A reference to a complete type gets an object built on demand in the
// storage, so that type must be default-constructible and fit 256 bytes. Parameters taken by value
// are value-initialised: pointers are null, numbers zero.
template <class Parameter>
struct Argument {
    using Value = std::remove_cvref_t<Parameter>;
    alignas(64) unsigned char storage[256] = {};

    Parameter get()
    {
        if constexpr (std::is_reference_v<Parameter>) {
            if constexpr (Complete<Value>) {
                return *value();
            } else {
                return *reinterpret_cast<Value*>(storage);
            }
        } else {
            return Parameter{};
        }
    }

    Value* value()
    {
        if (!constructed) {
            new (storage) Value();
            constructed = true;
        }
        return reinterpret_cast<Value*>(storage);
    }

    // Objects made by placement new are not destroyed automatically. The Complete test comes first
    // because a destructor call on an incomplete type would not compile.
    ~Argument()
    {
        if constexpr (Complete<Value>)
            if (constructed)
                value()->~Value();
    }

    bool constructed = false;
};

// The tuple outlives the call, so references handed to the operation stay valid until it returns.
template <class Result, class... Parameters>
Result callWithStandIns(WalletDatabase& database, Result (WalletDatabase::*operation)(Parameters...))
{
    std::tuple<Argument<Parameters>...> arguments;
    return std::apply([&](auto&... argument) { return (database.*operation)(argument.get()...); }, arguments);
}

enum class Fallback { CODE, ZERO, NOTHING, EMPTY, NULLREF };

// The function is instantiated for each result type, so the type tests must be made at compile
// time: comparing a pointer with a code would not compile. A listed fallback that does not suit
// the type becomes a test failure instead.
template <class Result>
void expectFallback(Result&& result, Fallback fallback, uint32_t code, const char* name)
{
    switch (fallback) {
    case Fallback::CODE:
        if constexpr (std::is_same_v<std::decay_t<Result>, uint32_t>)
            EXPECT_EQ(result, code) << name;
        else
            ADD_FAILURE() << name << " answers a code but returns no code";
        break;
    case Fallback::ZERO:
    case Fallback::NULLREF: EXPECT_TRUE(!result) << name; break;
    case Fallback::EMPTY:
        if constexpr (std::is_same_v<std::decay_t<Result>, const wchar_t*>)
            EXPECT_TRUE(result && *result == 0) << name;
        else
            ADD_FAILURE() << name << " answers a text but returns none";
        break;
    case Fallback::NOTHING: ADD_FAILURE() << name << " returns a value but should return nothing"; break;
    }
}

template <class Result, class... Parameters>
void checkOperation(WalletDatabase& database, Result (WalletDatabase::*operation)(Parameters...), Fallback fallback,
                    uint32_t code, const char* name)
{
    // A void result cannot be passed on as an argument, so this case never reaches expectFallback.
    if constexpr (std::is_void_v<Result>) {
        EXPECT_EQ(fallback, Fallback::NOTHING) << name;
        callWithStandIns(database, operation);
    } else {
        expectFallback(callWithStandIns(database, operation), fallback, code, name);
    }
}

void checkEveryOperation(uint32_t code)
{
    WalletDbNull database(code);
    int operations = 0;
// Taking the address lets checkOperation deduce the signature, which works only while a name is
// not overloaded.
#define WALLET_DATABASE_OPERATION(result, name, parameters, arguments, fallback)                                       \
    ++operations;                                                                                                      \
    checkOperation(database, &WalletDatabase::name, Fallback::fallback, code, #name);
#include "walletdb/WalletDatabaseOperations.h"
#undef WALLET_DATABASE_OPERATION
    // 121 slots less the two destructor slots.
    EXPECT_EQ(operations, 119);
}

} // namespace

TEST(WalletDbNull, EveryOperationAnswersItsDefault)
{
    // Two different codes show that the answer is the one given to the constructor and not a fixed
    // value.
    checkEveryOperation(DBA_DATABASE_NOT_OPEN);
    checkEveryOperation(DBW_FUNCTION_NOT_SUPPORTED);
}

TEST(WalletDbNull, TheSpelledOutDefaultsOfAWalletWithoutFile)
{
    WalletDbNull database(DBA_DATABASE_NOT_OPEN);
    WalletDatabase& wallet = database;
    EXPECT_EQ(wallet.close(), 0u);
    EXPECT_STREQ(wallet.getPassword(), L"");
    EXPECT_EQ(wallet.open(), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(wallet.beginTransaction(true), DBA_DATABASE_NOT_OPEN);
    EXPECT_FALSE(wallet.isUnlocked());
    EXPECT_EQ(wallet.getFile(), nullptr);
    EXPECT_EQ(wallet.getSubtreeIds(uint64_t(-1)), nullptr);

    // Out values are left as they were.
    uint16_t options = 0xC123;
    // Both preset values, 0xC123 and 7, are non-zero, so a call that cleared its out value would
    // fail.
    wallet.getCardDisplayOptions(&options);
    EXPECT_EQ(options, 0xC123);
    uint32_t count = 7;
    EXPECT_EQ(wallet.getCategoryCount(count), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(count, 7u);
}
