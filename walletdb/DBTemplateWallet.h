#pragma once
#include "walletdb/Wallet.h"

#include <cstdint>
#include <string>

namespace DBWallet {

class DDCardRec;

// The wallet of the user's card templates ("template.wlt"), a wallet without password. A missing
// file is made new; a file of an older format is upgraded. A file whose content cannot be used
// (another format, damage, a password this program does not know) is set aside under a new name
// and a new one is made: the user's templates are never deleted. A file that cannot be reached
// for the moment (in use, a read error) is left alone and the error reported.
class DBTemplateWallet : public Wallet {
public:
    explicit DBTemplateWallet(cpplib::PlatformFactory* platform = nullptr);

    // Opens the file at the path, or at the default path when none is given.
    [[nodiscard]] uint32_t openTemplates(const wchar_t* path, bool& created);

    // Adds one template card of the type to the templates category, with its display flags,
    // flexible layout (0: none) and colours, and commits.
    [[nodiscard]] uint32_t addTemplate(const wchar_t* name, uint32_t cardType, bool border, bool roundCorners,
                                       bool gradient, bool showIcon, uint16_t flexView, uint32_t cardColour,
                                       uint32_t textColour);

    // A template card's icon: its own when it has one, else its card type's.
    static uint16_t templateCardIcon(const DDCardRec& card);

    // Where an unusable file is set aside: its path, ".unreadable-" and the local time.
    static std::wstring asideName(const std::wstring& path, int64_t unixSeconds);

private:
    [[nodiscard]] uint32_t openOrCreate(const std::wstring& path, bool& created);
    [[nodiscard]] uint32_t upgradeOldFile(const std::wstring& path);
    [[nodiscard]] uint32_t setAside(const std::wstring& path);
};

} // namespace DBWallet
