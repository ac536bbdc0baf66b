/*
 * Builds each line from the current depth, then appends the children's lines.
 */
#include "Tern/DebugVisitor.h"

namespace tern {

QString DebugVisitor::report(const Node& node) const
{
    QString line = QStringLiteral("    ").repeated(qsizetype(depth));
    if (node.nodeKind() != Document::kind)
        line += QStringLiteral("\u21B3 ");
    return line + node.debugDescription() + QLatin1Char('\n');
}

QString DebugVisitor::reportWithChildren(const Node& node)
{
    QString text = report(node);
    // Raised only while the children are visited, so siblings of this node line up with it.
    ++depth;
    for (const QString& child : visitChildren(node))
        text += child;
    --depth;
    return text;
}

} // namespace tern
