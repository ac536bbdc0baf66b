#pragma once
#include "walletdb/DBTemplateWallet.h"
#include "walletdb/ResourceString.h"
#include "walletdb/StaticList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DBWallet {

class DDCardRec;

// The default templates file: "template.wlt" in the program's templates folder; empty when the
// folder cannot be had. Without a platform the process platform serves.
std::wstring getTemplatesFilePath(cpplib::PlatformFactory* platform = nullptr);

// The user's card templates: the cards of the template wallet, listed sorted by name (by code
// point, so upper case before lower case).
class TemplateStaticList : public StaticList {
public:
    explicit TemplateStaticList(cpplib::PlatformFactory* platform = nullptr) : m_wallet(platform) {}

    // Opens (or makes) the templates file at the path, or at the default path when none is given.
    [[nodiscard]] uint32_t open(const wchar_t* path, bool& created) { return m_wallet.openTemplates(path, created); }
    DBTemplateWallet& wallet() { return m_wallet; }

    const wchar_t* name(uint32_t n) override;
    uint16_t icon(uint32_t n) override;
    uint64_t id(uint32_t n) override;
    [[nodiscard]] uint32_t count() override { return uint32_t(m_entries.size()); }
    // The card type of the template card, read from the wallet; 0 when it cannot be read.
    [[nodiscard]] uint32_t cardType(uint32_t n) override;
    [[nodiscard]] uint32_t loadList() override;

    // The template's decrypted card, named after the template and carrying its name as template
    // name, in the caller's record.
    [[nodiscard]] uint32_t copyTemplateCard(uint32_t n, DDCardRec& card);

private:
    struct Entry {
        std::unique_ptr<ResourceString> name;
        uint16_t icon = 0;
        uint64_t id = 0;
    };
    class CardListLister;

    // The entry of the index, the first one for an index outside the list; null when empty.
    const Entry* entry(uint32_t n) const;

    DBTemplateWallet m_wallet;
    std::vector<Entry> m_entries;
};

} // namespace DBWallet
