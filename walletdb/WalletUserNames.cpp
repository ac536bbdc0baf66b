#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <algorithm>
#include <vector>

namespace DBWallet {

namespace {

constexpr uint32_t kUserNameFieldType = 8;
constexpr size_t kUserNameSize = 256;

// Counts the cards of each user name, in the order the names are first met.
class UsernameRecLister : public DDCardRecLister {
public:
    std::vector<Wallet::weightedUsername_t> names;

    bool wantsDecryptedCards() const override { return true; }

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        const uint16_t field = card.FindFieldOfTypes(&kUserNameFieldType, 1);
        wchar_t name[kUserNameSize] = {};
        if (field == 0 || !card.GetCharField(field, name, kUserNameSize) || name[0] == 0)
            return 0;
        auto known = std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.name == name; });
        if (known != names.end())
            ++known->weight;
        else
            names.push_back({1, name});
        return 0;
    }
};

} // namespace

uint32_t Wallet::collectUserNames(UsernameList& list)
{
    UsernameRecLister lister;
    const uint32_t result = forEachCard(lister, false);
    // Most used first; among equals the greater name first, a longer name greater than its prefix.
    std::stable_sort(lister.names.begin(), lister.names.end(), [](const auto& a, const auto& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.name > b.name;
    });
    list.clear();
    for (auto& entry : lister.names)
        list.append(std::move(entry));
    return result;
}

} // namespace DBWallet
