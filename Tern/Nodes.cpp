/*
 * Turns cmark handles into typed node objects and reads their properties on demand. makeNode picks
 * the class from the cmark type and passes the tree owner on, so each node made keeps the tree
 * alive. The property getters go through readOnce, which asks cmark on the first call and then
 * answers from a field of the object. The debug descriptions are built from those same getters, so
 * describing a node also fills its fields.
 */
#include "Tern/Nodes.h"

#include "Tern/CmarkNodeReaders.h"

namespace tern {

namespace {

// A missing text shows as the word nil, which tells it from an empty one, shown as nothing.
QString orNil(const std::optional<QString>& text) { return text ? *text : QStringLiteral("nil"); }

// Keeps a block's description on one line.
QString oneLine(const std::optional<QString>& text)
{
    return orNil(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Calls read only while the field is empty, then returns a reference into the field, valid as long
// as the node object lives. A value stored by a setter beforehand also stops the read. Where T is
// itself an optional, the outer level tells whether the read was done and the inner one whether
// there is a text, so a missing text is not looked up again.
template <typename T, typename Read>
const T& readOnce(std::optional<T>& field, Read read)
{
    if (!field)
        field = read();
    return *field;
}

} // namespace

const std::optional<QString>& LiteralNode::literal() const
{
    // The tern:: qualifier is needed here and in the getters below: within the class the plain
    // name finds the member, not the free reader function.
    return readOnce(m_literal, [this] { return tern::literal(cmarkNode()); });
}

const std::optional<QString>& LinkTargetNode::title() const
{
    return readOnce(m_title, [this] { return tern::title(cmarkNode()); });
}

const std::optional<QString>& LinkTargetNode::url() const
{
    return readOnce(m_url, [this] { return tern::url(cmarkNode()); });
}

QString LinkTargetNode::targetDescription() const
{
    return QStringLiteral("title: ") + orNil(title()) + QStringLiteral(", url: ") + orNil(url());
}

QString debugDescription(const ListType& type)
{
    if (const auto* ordered = std::get_if<OrderedList>(&type))
        return QStringLiteral("Ordered (start: %1)").arg(ordered->start);
    return QStringLiteral("Bullet");
}

// The document holds the first reference to the owner. Call this once per tree and do not free
// root elsewhere: a second call would make a second TreeOwner that frees the same root.
std::shared_ptr<Document> Document::owning(cmark_node* root)
{
    return std::make_shared<Document>(root, std::make_shared<TreeOwner>(root));
}

const ListType& List::listType() const
{
    return readOnce(m_listType, [this]() -> ListType {
        // Every cmark list type other than ordered is taken as a bullet list.
        if (rawListType(cmarkNode()) == CMARK_ORDERED_LIST)
            return OrderedList{listStart(cmarkNode())};
        return BulletList{};
    });
}

int List::numberOfItems() const
{
    // The first call builds the child objects, which children() then keeps. The count is of those
    // objects, so it stops at a child that makeNode has no class for.
    return readOnce(m_numberOfItems, [this] { return int(children().size()); });
}

bool List::isTight() const
{
    return readOnce(m_isTight, [this] { return cmark_node_get_list_tight(cmarkNode()) == 1; });
}

QString List::debugDescription() const
{
    // An ordered tight list from 3 reads "List - type: Ordered (start: 3), isTight: true".
    return QStringLiteral("List - type: ") + tern::debugDescription(listType()) + QStringLiteral(", isTight: ") +
           (isTight() ? QStringLiteral("true") : QStringLiteral("false"));
}

const std::optional<QString>& CodeBlock::fenceInfo() const
{
    return readOnce(m_fenceInfo, [this] { return tern::fenceInfo(cmarkNode()); });
}

QString CodeBlock::debugDescription() const
{
    return QStringLiteral("Code Block - fenceInfo: ") + orNil(fenceInfo()) + QStringLiteral(", content: ") +
           oneLine(literal());
}

QString HtmlBlock::debugDescription() const { return QStringLiteral("Html Block - content: ") + oneLine(literal()); }

QString CustomBlock::debugDescription() const { return QStringLiteral("Custom Block - ") + orNil(literal()); }

int Heading::headingLevel() const
{
    return readOnce(m_headingLevel, [this] { return tern::headingLevel(cmarkNode()); });
}

QString Heading::debugDescription() const { return QStringLiteral("Heading - L%1").arg(headingLevel()); }

QString Text::debugDescription() const { return QStringLiteral("Text - ") + orNil(literal()); }
QString Code::debugDescription() const { return QStringLiteral("Code - ") + orNil(literal()); }
QString HtmlInline::debugDescription() const { return QStringLiteral("Html Inline - ") + orNil(literal()); }
QString CustomInline::debugDescription() const { return QStringLiteral("Custom Inline - ") + orNil(literal()); }

namespace {

template <typename NodeClass>
NodePtr make(cmark_node* handle, TreeOwnerRef owner)
{
    return std::make_shared<NodeClass>(handle, std::move(owner));
}

} // namespace

// Adding a node class means adding its case here. A null result is not an error to ChildSequence,
// which takes it as the end of the children.
NodePtr makeNode(cmark_node* handle, TreeOwnerRef owner)
{
    switch (cmark_node_get_type(handle)) {
    case CMARK_NODE_DOCUMENT: return make<Document>(handle, std::move(owner));
    case CMARK_NODE_BLOCK_QUOTE: return make<BlockQuote>(handle, std::move(owner));
    case CMARK_NODE_LIST: return make<List>(handle, std::move(owner));
    case CMARK_NODE_ITEM: return make<Item>(handle, std::move(owner));
    case CMARK_NODE_CODE_BLOCK: return make<CodeBlock>(handle, std::move(owner));
    case CMARK_NODE_HTML_BLOCK: return make<HtmlBlock>(handle, std::move(owner));
    case CMARK_NODE_CUSTOM_BLOCK: return make<CustomBlock>(handle, std::move(owner));
    case CMARK_NODE_PARAGRAPH: return make<Paragraph>(handle, std::move(owner));
    case CMARK_NODE_HEADING: return make<Heading>(handle, std::move(owner));
    case CMARK_NODE_THEMATIC_BREAK: return make<ThematicBreak>(handle, std::move(owner));
    case CMARK_NODE_TEXT: return make<Text>(handle, std::move(owner));
    case CMARK_NODE_SOFTBREAK: return make<SoftBreak>(handle, std::move(owner));
    case CMARK_NODE_LINEBREAK: return make<LineBreak>(handle, std::move(owner));
    case CMARK_NODE_CODE: return make<Code>(handle, std::move(owner));
    case CMARK_NODE_HTML_INLINE: return make<HtmlInline>(handle, std::move(owner));
    case CMARK_NODE_CUSTOM_INLINE: return make<CustomInline>(handle, std::move(owner));
    case CMARK_NODE_EMPH: return make<Emphasis>(handle, std::move(owner));
    case CMARK_NODE_STRONG: return make<Strong>(handle, std::move(owner));
    case CMARK_NODE_LINK: return make<Link>(handle, std::move(owner));
    case CMARK_NODE_IMAGE: return make<Image>(handle, std::move(owner));
    default: return nullptr;
    }
}

} // namespace tern
