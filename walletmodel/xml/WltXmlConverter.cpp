/*
 * Exports a wallet file to an XML document and makes a new wallet file from one, each from or to a
 * file or memory. Both exports share exportDocument(), which opens the wallet read-only and builds
 * the tree, and dump(), which turns the tree into text. Both imports end in importDocument(),
 * which checks and parses the bytes before it opens any output. Files are written through
 * ReplacementFile, and replaceTarget() is the last step, so an earlier failure ends the work
 * before the target is replaced. Failures are reported as exceptions.
 */
#include "walletmodel/xml/WltXmlConverter.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/WalletXmlParser.h"
#include "walletmodel/xml/WltXmlExporter.h"
#include "walletmodel/xml/WltXmlImporter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The export opens wallets of format 12 and later; the import makes format 12, the last format
// whose key comes straight from the password.
constexpr uint32_t kExportFormat = 13;
constexpr uint32_t kImportFormat = 12;
// A format-12 wallet holds about 16 MiB; a document four times as large carries more than that
// (its texts and files are stored at least as compactly as the XML spells them), so it is refused
// before it is read: parsed, it would take several times its size in memory to fail anyway.
constexpr int64_t kMaxDocumentBytes = int64_t(64) << 20;

// Exactly 64 MiB still passes. The message shows whole units rounded down: 100,000,000 bytes
// appear as 95 MB.
void refuseOversized(int64_t length)
{
    if (length > kMaxDocumentBytes)
        throw WltXmlConverter::Exception(
            L"The wallet is full: a document of %lld MB does not fit in a wallet, which holds at most about 16 MB.",
            (long long)(length >> 20));
}

XmlDocPtr exportDocument(const wchar_t* walletPath, bool plainMode, const wchar_t* password, bool lenient)
{
    // The export does not go through parse(), so it has to ready libxml2 itself before the tree is
    // built.
    WalletXmlParser::initialize();
    DBWallet::Wallet wallet(kExportFormat);
    bool created = false;
    const uint32_t result = wallet.openFile(walletPath, created, DBWallet::DBAccess::MODE_READ_ONLY, 0);
    if (result == DBWallet::DBW_DATABASE_VERSION_OLD)
        throw WltXmlConverter::Exception(L"Unable to open %ls.  It is from a previous version of Kestrin.", walletPath);
    if (result)
        throw WltXmlConverter::Exception(L"Unable to open %ls (error %d)", walletPath, int(result));
    return WltXmlExporter(plainMode, lenient).write(wallet, walletPath, password);
}

XmlCharPtr dump(xmlDoc& document, int& length)
{
    xmlChar* text = nullptr;
    length = 0;
    // libxml2 allocates the text and the last argument asks for indentation. The text stays null
    // on failure; otherwise the returned pointer owns it, and length counts its bytes without the
    // terminating zero.
    xmlDocDumpFormatMemoryEnc(&document, &text, &length, "UTF-8", 1);
    if (!text)
        throw WltXmlConverter::Exception(L"Failed to save the xml file");
    return XmlCharPtr(text);
}

void importDocument(const char* bytes, size_t length, const wchar_t* walletPath, const wchar_t* password,
                    const wchar_t* fileFolder)
{
    refuseOversized(int64_t(length));
    const XmlDocPtr document = WalletXmlParser::parse(bytes, length);
    if (!document)
        throw WltXmlConverter::Exception(L"Unable to parse xml document");
    // The importer works on the parsed document, which is declared before it and so outlives it.
    WltXmlImporter importer(*document, fileFolder);

    // The wallet is made beside the target and takes its place once complete.
    ReplacementFile file(walletPath);
    if (!file.file())
        throw WltXmlConverter::Exception(L"Unable to open output file %ls (error %d)", walletPath, -file.lastError());
    // The wallet works on the file held by the ReplacementFile above. Being declared later, it is
    // destroyed first, also when an exception is thrown.
    DBWallet::Wallet wallet(kImportFormat);
    bool created = false;
    uint32_t result = wallet.openFromFile(file.file(), created, DBWallet::DBAccess::MODE_NEW_FILE, 0);
    // Opening without an error is not enough: if no new wallet was created, that counts as "file
    // exists", so that the import does not fill a wallet that was already there.
    if (!result && !created)
        result = DBWallet::DBW_FILE_EXISTS;
    if (result)
        throw WltXmlConverter::Exception(L"Unable to open output file %ls (error %d)", walletPath, int(result));

    importer.fill(wallet, walletPath, password);
    // The wallet is closed, and the result checked, before the file takes the target's place; the
    // other way round a failing close would come after the old file was gone.
    if ((result = wallet.close()))
        throw WltXmlConverter::Exception(L"Unable to close %ls (error %d)", walletPath, int(result));
    if (!file.replaceTarget())
        throw WltXmlConverter::Exception(L"Unable to delete output file %ls", walletPath);
}

// The whole file; false when it cannot be read.
bool readFile(const wchar_t* path, std::vector<char>& bytes)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream = GetPlatform()->getFileSystem()->openStream(
        path, cpplib::OpenAccess::Read, cpplib::OpenShare::Read, cpplib::OpenDisposition::OpenExisting,
        cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        size_t done = 0;
        if (!stream->read(buffer, sizeof buffer, done))
            return false;
        // A successful read of 0 bytes marks the end of the file. After a failed read, bytes may
        // hold a part of the file, so callers must heed the result.
        if (done == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + done);
    }
    stream->close();
    return true;
}

} // namespace

void WltXmlConverter::exportToFile(const wchar_t* walletPath, const wchar_t* xmlPath, bool plainMode,
                                   const wchar_t* password, bool lenient)
{
    const XmlDocPtr document = exportDocument(walletPath, plainMode, password, lenient);
    int length = 0;
    // The whole text is made in memory before the output file is opened, so a failing export does
    // not get as far as the target.
    const XmlCharPtr text = dump(*document, length);
    ReplacementFile file(xmlPath);
    if (!file.file() || !file.write(text.get(), size_t(length)))
        throw WltXmlConverter::Exception(L"Failed to save the xml file");
    if (!file.replaceTarget())
        throw WltXmlConverter::Exception(L"Unable to delete output file %ls", xmlPath);
}

XmlCharPtr WltXmlConverter::exportToMemory(const wchar_t* walletPath, int& length, bool plainMode,
                                           const wchar_t* password, bool lenient)
{
    const XmlDocPtr document = exportDocument(walletPath, plainMode, password, lenient);
    return dump(*document, length);
}

void WltXmlConverter::importFromFile(const wchar_t* xmlPath, const wchar_t* walletPath, const wchar_t* password)
{
    cpplib::TCRefPtr<cpplib::FileSystem> fileSystem = GetPlatform()->getFileSystem();
    // A null path is reported as an empty one, since it must not reach the "%ls" of the message.
    if (!xmlPath || !fileSystem->fileExists(xmlPath))
        throw WltXmlConverter::Exception(L"Input filespec %ls not found", xmlPath ? xmlPath : L"");
    // The size is tested here before anything is read. importDocument() tests the bytes actually
    // read once more, which covers a file that grew meanwhile and documents from memory.
    refuseOversized(fileSystem->getFileSize(fileSystem->makeFile(xmlPath)));
    std::vector<char> bytes;
    if (!readFile(xmlPath, bytes))
        throw WltXmlConverter::Exception(L"Unable to parse xml document");
    const std::wstring folder = fileSystem->parentFolderPath(xmlPath);
    importDocument(bytes.data(), bytes.size(), walletPath, password, folder.c_str());
}

void WltXmlConverter::importFromMemory(const char* bytes, size_t length, const wchar_t* walletPath,
                                       const wchar_t* password)
{
    // A document from memory has no folder of its own, so the importer gets null in its place.
    importDocument(bytes, length, walletPath, password, nullptr);
}
