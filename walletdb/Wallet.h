#pragma once
#include "walletdb/CardIdTwins.h"
#include "walletdb/VelmoList.h"
#include "walletdb/WalletDatabaseForwarder.h"
#include "walletdb/WalletDbNull.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cpplib {
class PlatformFactory;
}

namespace DBWallet {

class DDResetRecord;
class WalletDbCommon;

// One wallet file as the rest of the system holds it: it owns the database object of the file's
// format version and hands every operation to it; with nothing open it answers as a null
// database (15). It adds opening, closing, conversion to another format version, the list of
// user names and the emergency reset card.
class Wallet : public WalletDatabaseForwarder {
public:
    struct weightedUsername_t {
        uint32_t weight = 0; // cards that carry the name
        std::wstring name;
    };
    using UsernameList = velmo::list<weightedUsername_t>;

    // creationVersion: the format version of new files, 0 for the process's current version.
    // Without a platform the process platform serves.
    explicit Wallet(uint32_t creationVersion = 0, cpplib::PlatformFactory* platform = nullptr);
    ~Wallet() override;

    uint32_t close() override;

    // Opens the file, creating a new wallet when it does not exist (created tells which). A
    // failure keeps the database that was open before.
    [[nodiscard]] virtual uint32_t openFile(const wchar_t* path, bool& created, uint32_t modeFlags,
                                            int creationAttribute);
    [[nodiscard]] virtual uint32_t openFromFile(const cpplib::TCRefPtr<cpplib::File>& file, bool& created,
                                                uint32_t modeFlags, int creationAttribute);

    // Files whose stored format version is below this are refused with 52; 12 unless changed.
    [[nodiscard]] uint32_t minimumVersion() const { return m_minimumVersion; }
    void setMinimumVersion(uint32_t version) { m_minimumVersion = version; }

    // Rewrites the open, unlocked wallet in another format version under the same path and
    // reopens it unlocked.
    [[nodiscard]] uint32_t convertToVersion(uint32_t version);
    // Whether a block file with an open stream is behind the wallet.
    bool isDatabaseOpen();
    [[nodiscard]] uint32_t flushCategories();
    // The user names of the cards, each with the number of cards that carry it, most used first.
    [[nodiscard]] uint32_t collectUserNames(UsernameList& list);

    // The wallet's emergency reset card (when unlocked, the one made for the wallet's key); 46
    // when there is none.
    [[nodiscard]] uint32_t getEmergencyResetCard(DDResetRecord& record);
    // Makes a reset card for the wallet's key in the category and adds it (encrypted).
    [[nodiscard]] uint32_t createEmergencyResetCard(uint64_t parentId, const wchar_t* paperLocation,
                                                    const wchar_t* date, const wchar_t* instructions,
                                                    DDResetRecord& record);
    // Gives a reset card made for another key of the wallet (setting or removing the password
    // gives the wallet a new key, and the old card no longer opens it) the keys of the wallet's
    // key, a new pad and the date, and writes it back encrypted (`remade`). RESULT_OK also when
    // the card is already the key's; 46 when the wallet has no reset card.
    [[nodiscard]] uint32_t remakeEmergencyResetCard(const wchar_t* date, DDResetRecord& record, bool& remade);
    // Unlocks the wallet with the four keys of its reset card; 49 when no reset card opens.
    [[nodiscard]] uint32_t emergencyUnlock(const wchar_t* key0, const wchar_t* key1, const wchar_t* key2,
                                           const wchar_t* key3);

    // Ids the committed file stores for more than one card (a damaged file, or one another program
    // wrote); while the wallet is open every card is reached by an id of its own.
    [[nodiscard]] uint32_t listRepeatedCardIds(RepeatedCardIdList& repeated);
    // Stores all cards of a repeated id but one under the ids they are reached by; the caller
    // commits.
    [[nodiscard]] uint32_t repairRepeatedCardIds();

protected:
    WalletDatabase& current() override;
    cpplib::PlatformFactory* platform() const { return m_platform; }

private:
    uint32_t m_minimumVersion = 12;
    uint32_t m_creationVersion;
    cpplib::PlatformFactory* m_platform;
    WalletDbNull m_null{15};
    std::unique_ptr<WalletDbCommon> m_database;
};

} // namespace DBWallet
