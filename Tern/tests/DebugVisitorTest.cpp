/*
 * Checks the indented text listing a DebugVisitor builds for a parsed tree, against stored files
 * and against a second pass by the same visitor. Markdown is parsed with default options, the
 * document accepts the visitor, and the resulting string is compared. The visitor's public depth
 * is the state that carries over between calls, so the tests read it after a pass or set it before
 * one.
 */
#include "Tern/DebugVisitor.h"
#include "Tern/Tern.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tern;

namespace {

QByteArray readData(const QString& name)
{
    QFile file(QStringLiteral(KESTRIN_TEST_DATA "/debug/") + name);
    // A file that does not open fails the test without stopping it; the result is then empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray listing(const QString& markdown)
{
    DebugVisitor visitor;
    return makeDocument(Tern{markdown}, TernOptions::default_)->accept(visitor).toUtf8();
}

} // namespace

TEST(DebugVisitor, GoldenListings)
{
    EXPECT_EQ(listing(QString()).toStdString(), readData(QStringLiteral("empty.txt")).toStdString());
    EXPECT_EQ(listing(QStringLiteral("hello")).toStdString(), readData(QStringLiteral("hello.txt")).toStdString());
    // A list in an item indents 4 to 20 spaces; an image lists its alternative text.
    EXPECT_EQ(listing(QString::fromUtf8(readData(QStringLiteral("nested.md")))).toStdString(),
              readData(QStringLiteral("nested.txt")).toStdString());
}

TEST(DebugVisitor, OneVisitorPrintsTheSameTreeTwiceAndEndsAtDepthZero)
{
    const auto document = makeDocument(Tern{QStringLiteral("> - a\n>   1. b\n")}, TernOptions::default_);
    DebugVisitor visitor;
    const QString first = document->accept(visitor);
    EXPECT_EQ(visitor.depth, 0);
    EXPECT_EQ(document->accept(visitor), first);
    EXPECT_EQ(visitor.depth, 0);
}

TEST(DebugVisitor, AcceptDispatchesByClass)
{
    const auto document = makeDocument(Tern{QStringLiteral("`c`")}, TernOptions::default_);
    DebugVisitor visitor;
    // The code span sits two levels down, below the document and a paragraph; at four spaces a
    // level the line starts with eight.
    visitor.depth = 2;
    const NodePtr code = document->children().front()->children().front();
    EXPECT_EQ(accept(*code, visitor), std::optional<QString>(QStringLiteral("        \u21B3 Code - c\n")));
}
