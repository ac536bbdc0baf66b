// Reads arbitrary bytes as a category document, the way a wallet's category section is read.
// Besides not crashing, whatever reads must be written as a document that reads again, and
// rewriting must settle: the first rewrite may still change the bytes (texts the code page
// cannot hold come back as references), later ones must not. A deep copy of the tree must
// write the same document as the tree itself.
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace DBWallet;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "category document fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The document's texts are in the user's code page.
constexpr bool kUtf8 = false;

std::string write(CategoryList& root)
{
    WbxmlWriter writer(kUtf8);
    writer.writeDocument(root);
    const char* bytes = writer.bytes();
    return std::string(bytes, writer.length());
}

std::string rewrite(const std::string& document)
{
    CategoryList root;
    WbxmlReader reader(reinterpret_cast<const uint8_t*>(document.data()), document.size(), kUtf8);
    require(reader.readDocument(root), "a written document does not read");
    return write(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CategoryList root;
    WbxmlReader reader(data, size, kUtf8);
    if (!reader.readDocument(root))
        return 0;
    const std::string first = write(root);

    CategoryList copies;
    for (const Category* category : root)
        copies.append(new Category(*category));
    // The root's own unknown content is not part of a copy of its categories.
    if (!root.unknownData())
        require(write(copies) == first, "a copy writes another document");

    const std::string second = rewrite(first);
    require(rewrite(second) == second, "rewriting does not settle");
    return 0;
}
