// Documents a wallet cannot hold are refused with a message before anything is written: categories
// nested deeper than the category document holds, absurdly deep elements, documents too large.
#include "WltXmlTestSupport.h"
#include "XmlWalletFixture.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Categories nested `levels` deep, each holding the next, in a plain document without password.
std::string nestedCategories(int levels)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><walletInfo dataEncryptedInXml='false'><categories>";
    for (int level = 1; level <= levels; ++level)
        xml += "<category name='L" + std::to_string(level) + "' id='0x" + std::to_string(level) + "'>";
    for (int level = 1; level <= levels; ++level)
        xml += "</category>";
    return xml + "</categories></walletInfo>";
}

// The converter's message, or empty when the import succeeded.
std::wstring importMessage(const std::string& xml, const std::wstring& target)
{
    try {
        WltXmlConverter::importFromMemory(xml.data(), xml.size(), target.c_str(), nullptr);
    } catch (const WltXmlConverter::Exception& failure) {
        return failure.message();
    }
    return std::wstring();
}

std::vector<char> contentOf(const std::wstring& path)
{
    std::ifstream file(std::string(path.begin(), path.end()), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The depth of the deepest category of the tree.
int depthOf(const DBWallet::CategoryList& list)
{
    int deepest = 0;
    for (const DBWallet::Category* category : list)
        deepest = std::max(deepest, 1 + depthOf(category->getChildList()));
    return deepest;
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(WltXmlImportLimits, CategoriesNestedDeeperThanAWalletHoldsAreRefusedBeforeAnythingIsWritten)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"target.wlt");
    const int deepest = DBWallet::CategoryList::kMaxNesting;
    ASSERT_EQ(deepest, 128);

    // As deep as a wallet holds: imported, and the wallet opens again with every level.
    ASSERT_EQ(importMessage(nestedCategories(deepest), target), L"");
    {
        auto imported = openWallet(target);
        ASSERT_TRUE(imported->getCategoryTree());
        EXPECT_EQ(depthOf(*imported->getCategoryTree()), deepest);
    }

    // One level more: refused with a message, the wallet there byte for byte as it was.
    const std::vector<char> before = contentOf(target);
    const std::wstring message = importMessage(nestedCategories(deepest + 1), target);
    EXPECT_NE(message.find(L"nested more than 128 levels deep"), std::wstring::npos)
        << std::string(message.begin(), message.end());
    EXPECT_EQ(contentOf(target), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target.wlt"}) << "no temporary left";
}

TEST(WltXmlImportLimits, AHundredThousandLevelsAreRefusedWithoutCrashing)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"deep.wlt");
    EXPECT_NE(importMessage(nestedCategories(100000), target).find(L"nested more than"), std::wstring::npos);

    std::string elements = "<?xml version='1.0'?><walletInfo dataEncryptedInXml='false'><categories>";
    for (int level = 0; level < 100000; ++level)
        elements += "<x>";
    for (int level = 0; level < 100000; ++level)
        elements += "</x>";
    elements += "</categories></walletInfo>";
    EXPECT_NE(importMessage(elements, target).find(L"elements are nested more than"), std::wstring::npos);
    EXPECT_TRUE(folder.names().empty());
}

TEST(WltXmlImportLimits, ADocumentLargerThanAWalletCanHoldIsRefusedUnread)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"full.wlt");
    const std::wstring xml = folder.file(L"huge.xml");
    {
        // 200 MB that takes no room: the import must refuse it without reading it.
        const std::string path(xml.begin(), xml.end());
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(200) << 20), 0);
        ::close(fd);
    }
    const long peakBefore = peakResidentKilobytes();
    std::wstring message;
    try {
        WltXmlConverter::importFromFile(xml.c_str(), target.c_str(), nullptr);
    } catch (const WltXmlConverter::Exception& failure) {
        message = failure.message();
    }
    EXPECT_EQ(message.rfind(L"The wallet is full", 0), 0u) << std::string(message.begin(), message.end());
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 32 * 1024) << "the document was not read";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"huge.xml"});

    // The same from memory, just past the limit.
    std::string bytes(size_t(64) << 20, ' ');
    bytes.push_back(' ');
    message = importMessage(bytes, target);
    EXPECT_EQ(message.rfind(L"The wallet is full", 0), 0u);
}

TEST(WltXmlImportLimits, AWalletThatFillsUpStopsTheImportWithAMessageSayingSo)
{
    // Six attachments of nearly 3 MB each: together more than the 16 MB a wallet holds, the
    // document well within the size accepted.
    std::string xml = "<?xml version='1.0'?><walletInfo dataEncryptedInXml='false'><categories>"
                      "<category name='Files' id='0x1'><cards>";
    std::string files = "<embeddedFiles>";
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t state = 12345;
    for (int i = 1; i <= 6; ++i) {
        xml += "<card type='0' name='F" + std::to_string(i) + "'><embeddedFile filename='f" + std::to_string(i) +
               ".bin' isGraphics='false' embeddedFileID='" + std::to_string(i) + "'/></card>";
        std::string data(4 * 1000000, 'A');
        for (char& c : data) {
            state = state * 1103515245u + 12345u;
            c = alphabet[(state >> 16) & 63];
        }
        files += "<file id='" + std::to_string(i) + "' data='" + data + "'/>";
    }
    xml += "</cards></category></categories>" + files + "</embeddedFiles></walletInfo>";

    ScratchFolder folder;
    const std::wstring target = folder.file(L"full.wlt");
    const std::wstring message = importMessage(xml, target);
    EXPECT_EQ(message.rfind(L"The wallet is full", 0), 0u) << std::string(message.begin(), message.end());
    EXPECT_TRUE(folder.names().empty());
}
