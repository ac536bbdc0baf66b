#pragma once
#include "Tern/Nodes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tern {

// Hands out the prefix of each item of one list, in order.
class ListItemPrefixGenerator {
public:
    virtual ~ListItemPrefixGenerator() = default;
    // The next item's prefix, or nothing once the list's prefixes are used up.
    virtual std::optional<QString> next() = 0;
};

// The generator of a class constructible from (listType, numberOfItems, nestDepth) for a list node.
template <typename Generator>
std::shared_ptr<ListItemPrefixGenerator> makePrefixGenerator(const List& list)
{
    return std::make_shared<Generator>(list.listType(), list.numberOfItems(), list.nestDepth());
}

// Bullets, or numbers from the list's start each followed by a full stop; computed up front.
class StaticListItemPrefixGenerator : public ListItemPrefixGenerator {
public:
    StaticListItemPrefixGenerator(const ListType& listType, int numberOfItems, int nestDepth);
    std::optional<QString> next() override;

private:
    QStringList m_prefixes;
    qsizetype m_position = 0;
};

} // namespace tern
