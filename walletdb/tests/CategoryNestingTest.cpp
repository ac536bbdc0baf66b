// A category tree is written only as deep as a category document can be read back: a deeper one
// fails to save instead of leaving a wallet that no longer opens.
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"

#include <gtest/gtest.h>

using namespace DBWallet;

namespace {

// A top-level list holding `levels` categories, each inside the one before.
void nest(CategoryList& root, int levels)
{
    CategoryList* list = &root;
    for (int level = 1; level <= levels; ++level) {
        auto* category = new Category;
        category->setId(uint64_t(level));
        category->setName(L"Level");
        list->append(category);
        list = &category->getChildList();
    }
}

int depthOf(const CategoryList& list)
{
    int deepest = 0;
    for (const Category* category : list)
        deepest = std::max(deepest, 1 + depthOf(category->getChildList()));
    return deepest;
}

} // namespace

TEST(CategoryNesting, TheDeepestTreeADocumentHoldsIsWrittenAndReadBack)
{
    CategoryList root;
    nest(root, CategoryList::kMaxNesting);
    WbxmlWriter writer;
    writer.writeDocument(root);
    ASSERT_FALSE(writer.failed());
    CategoryList read;
    WbxmlReader reader(reinterpret_cast<const uint8_t*>(writer.bytes()), writer.length());
    ASSERT_TRUE(reader.readDocument(read));
    EXPECT_EQ(depthOf(read), CategoryList::kMaxNesting);
}

TEST(CategoryNesting, ADeeperTreeFailsToWrite)
{
    for (int levels : {CategoryList::kMaxNesting + 1, 1000}) {
        CategoryList root;
        nest(root, levels);
        WbxmlWriter writer;
        writer.writeDocument(root);
        EXPECT_TRUE(writer.failed()) << levels;
    }
}
