/*
 * Rebuilds a wallet from a parsed document. The constructor makes the checks that need no wallet
 * and indexes the embedded files by id; fill() then writes settings and password, loads the
 * category tree, walks the elements storing each card as it is met, saves the categories and
 * commits. Settings come first because a plain document's cards and files are encrypted under the
 * new wallet's key. Whether the document is encrypted decides at each later step if data go in as
 * they came. The importer keeps pointers into the document, which must outlive it.
 */
#include "walletmodel/xml/WltXmlImporter.h"

#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/Base64.h"
#include "walletmodel/xml/WltXmlCardReader.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeReader.h"

#include <libxml/xpath.h>

#include <memory>
#include <vector>

using DBWallet::Category;
using DBWallet::DDCardRec;
using DBWallet::SettingsRecord;

namespace {

constexpr uint32_t kImportCipherBlock = 16;
// The new file is committed along the way: the changed blocks of one transaction all stay in the
// block cache, whose searches grow with it. A failed import deletes the file all the same.
constexpr uint32_t kCardsPerCommit = 200;
// The file-slot mode that embeds a file's bytes.
constexpr int kEmbedFile = 2;

// The type test is needed because libxml2 gives text and comment nodes names as well.
bool isElementNamed(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// Skips the text nodes that indentation leaves between elements. A null node gives null.
const xmlNode* firstElement(const xmlNode* node)
{
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return child;
    return nullptr;
}

const xmlNode* rootOf(const xmlDoc& document)
{
    const xmlNode* root = xmlDocGetRootElement(&document);
    if (!root)
        throw WltXmlConverter::Exception(L"Empty XML.");
    return root;
}

// An embedded-file record as the wallet keeps it: plain length, MD5 of the plain data, then a
// random block and the data encrypted as one run, padded to whole cipher blocks.
bool isEncryptedFileRecord(const ByteBuffer& record)
{
    // Also keeps the size subtraction below from wrapping on a short record.
    if (record.size() < DDCardRec::EMBEDDED_HEAD)
        return false;
    // Held in 64 bits, so that adding the random block to a large stored length cannot wrap.
    const uint64_t plainLength = DBWallet::getLE32(record.data());
    const uint64_t run = plainLength + DDCardRec::RANDOM_BLOCK_BYTES;
    // Padding is never empty: a run of 47 bytes takes 48, while a run of 48 takes 64. The size
    // must match exactly, so a cut or lengthened record is refused.
    return plainLength <= DDCardRec::MAX_EMBEDDED_FILE &&
           record.size() - DDCardRec::EMBEDDED_HEAD == (run / kImportCipherBlock + 1) * kImportCipherBlock;
}

// A file beside the document is named by its bare name; anything else could reach any file.
bool isBareFileName(const std::string& name)
{
    // For example "scan.png" passes, while "../scan.png" is refused for its slash.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Element nesting the import walks through, far deeper than any exported document.
constexpr int kMaxElementDepth = 4 * DBWallet::CategoryList::kMaxNesting;

// Refuses a document whose categories nest deeper than a wallet's category document holds, or
// whose elements nest deeper than the import walks, before anything is made. Walked with a list
// of its own, so that no depth is too deep to be refused.
void checkNesting(const xmlNode* root)
{
    // An element still to be looked at. The depth counts the element itself, with the root at 1;
    // the categories are those above it, without itself.
    struct Level {
        const xmlNode* node;
        int depth;
        int categories;
    };
    // Elements are taken from the back, so the order differs from the document's. That does no
    // harm, as each entry carries its own counts.
    std::vector<Level> open{{root, 1, 0}};
    while (!open.empty()) {
        // A copy, because the entry is removed at once and push_back() below may move the list.
        const Level level = open.back();
        open.pop_back();
        if (level.depth > kMaxElementDepth)
            throw WltXmlConverter::Exception(L"Unable to import: the XML elements are nested more than %d deep.",
                                             kMaxElementDepth);
        // The element's own category is added before the test, so exactly kMaxNesting nested
        // categories pass and one more is refused.
        const int categories = level.categories + (isElementNamed(level.node, "category") ? 1 : 0);
        if (categories > DBWallet::CategoryList::kMaxNesting)
            throw WltXmlConverter::Exception(
                L"Unable to import: the categories are nested more than %d levels deep, deeper than a wallet can hold.",
                DBWallet::CategoryList::kMaxNesting);
        for (const xmlNode* child = level.node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                open.push_back({child, level.depth + 1, categories});
    }
}

// Whether a failure to store something means the wallet has no room left: no block numbers left
// in the file, or none in the section that would take it.
bool isFull(uint32_t result) { return result == DBWallet::DBA_NO_MORE_SPACE || result == DBWallet::DBA_INVALID_BLOCK; }

// A failure to store a card: the wallet may simply be full.
[[noreturn]] void cardFailed(uint32_t result, const std::wstring& name)
{
    if (isFull(result))
        throw WltXmlConverter::Exception(L"The wallet is full: card \"%ls\" does not fit in it.", name.c_str());
    throw WltXmlConverter::Exception(L"Wallet exception %d on card \"%ls\"", int(result), name.c_str());
}

// A failure to store an embedded file: the wallet may simply be full.
[[noreturn]] void fileFailed(uint32_t result, const std::wstring& name)
{
    if (isFull(result))
        throw WltXmlConverter::Exception(L"The wallet is full: the file %ls does not fit in it.", name.c_str());
    throw WltXmlConverter::Exception(L"Unable to SetEmbeddedFileFromData");
}

// The id, or a new one when it is taken already.
uint64_t unusedId(std::unordered_set<uint64_t>& taken, uint64_t id)
{
    // insert() reports false for an id already there, so the loop draws new ids until one goes in.
    // The returned id is thereby recorded as taken: a first 7 stays 7, a second 7 comes back as
    // something else.
    while (!taken.insert(id).second)
        id = DBWallet::newUniqueId();
    return id;
}

} // namespace

// Members are set up in the order the class declares them, so rootOf() refuses an empty document
// before the other two use the root.
WltXmlImporter::WltXmlImporter(const xmlDoc& document, const wchar_t* fileFolder)
    : m_root(rootOf(document)), m_categories(firstElement(m_root)), m_settings(m_root)
{
    if (!m_categories)
        throw WltXmlConverter::Exception(L"No categories in XML.");
    // Has to happen before fill(), since visit() recurses once per element level and relies on
    // this bound.
    checkNesting(m_root);
    if (fileFolder)
        m_fileFolder = fileFolder;

    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(const_cast<xmlDoc*>(&document)), xmlXPathFreeContext);
    // The result is declared after the context and so is freed before it. The nodes it lists
    // belong to the document, which is why m_files can keep them after both are gone.
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> files(
        context ? xmlXPathEvalExpression(BAD_CAST "//walletInfo/embeddedFiles/file", context.get()) : nullptr,
        xmlXPathFreeObject);
    if (files && files->nodesetval)
        for (int i = 0; i < files->nodesetval->nodeNr; ++i) {
            const xmlNode* file = files->nodesetval->nodeTab[i];
            // A file without an id could not be referred to and is left out. Of several with the
            // same id, the first is kept.
            if (const std::optional<std::string> id = XmlAttributeReader(file).utf8("id"))
                m_files.emplace(*id, file);
        }
}

// The order of steps matters: the password must be settled before cards are added, and the tree
// must be loaded before categories are appended.
void WltXmlImporter::fill(DBWallet::WalletDatabase& wallet, const wchar_t* walletPath, const wchar_t* password)
{
    m_wallet = &wallet;
    m_walletPath = walletPath;
    writeSettings(password);

    const uint32_t loaded = wallet.loadCategories();
    if (loaded || !wallet.getCategoryTree())
        throw WltXmlConverter::Exception(
            L"Unable to read the category table in the newly created output file %ls (error %d)", walletPath,
            int(loaded ? loaded : DBWallet::DBW_CATEGORIES_NOT_OPEN));
    // Walks only the root's first child element, whatever its name. The embedded files are reached
    // through m_files instead.
    visit(m_categories, nullptr, std::nullopt);

    // The tree is complete only after the walk, so it is saved here and goes out with the last
    // commit.
    if (const uint32_t result = wallet.saveCategories())
        throw WltXmlConverter::Exception(L"Unable to save to the categories to %ls (error %d)", walletPath,
                                         int(result));
    // The commit counts one more.
    if (m_settings.commitCount())
        wallet.setCommitCount(*m_settings.commitCount() - 1);
    // Commits made during the walk count as well, so the counter is set just before this last one:
    // for a document count of 10 it is set to 9, and this commit makes it 10.
    commit();
}

// Ends the running transaction, both during the walk and at the end of fill(). Lack of room can
// show up here too, not just when a card or file is stored, so it gets its own message.
void WltXmlImporter::commit()
{
    if (const uint32_t result = m_wallet->commit()) {
        if (isFull(result))
            throw WltXmlConverter::Exception(L"The wallet is full: %ls cannot hold what the document holds.",
                                             m_walletPath);
        throw WltXmlConverter::Exception(L"Unable to commit changes to %ls (error %d)", m_walletPath, int(result));
    }
    m_uncommittedCards = 0;
}

// Starts from the new wallet's own record, so the document's settings are applied on top of it
// rather than to an empty one. The password follows one of two ways: an encrypted document brings
// its hash within the record, a plain one has it set through the wallet.
void WltXmlImporter::writeSettings(const wchar_t* password)
{
    SettingsRecord settings;
    readSettings(settings);
    m_settings.applyTo(settings);
    // An encrypted document's blocks open with the password of the wallet they came from.
    if (m_settings.encryptedData())
        m_settings.passwordHash(settings.bytes + SettingsRecord::PASSWORD_CHECK);
    storeSettings(settings);

    // Runs after the settings are stored, because the record written above was read before any
    // password was set.
    if (!m_settings.encryptedData()) {
        const uint32_t result = password ? m_wallet->setPassword(password) : m_wallet->setNoPassword();
        if (result)
            throw WltXmlConverter::Exception(L"Unable to set password.");
    }
    // The record is read again, since storing the earlier copy would undo what setting the
    // password changed in it. Coming last also keeps the document's time from being replaced by
    // that step.
    if (m_settings.passwordSetTime()) {
        readSettings(settings);
        settings.set32(SettingsRecord::PASSWORD_SET_TIME, *m_settings.passwordSetTime());
        storeSettings(settings);
    }
}

void WltXmlImporter::readSettings(SettingsRecord& settings)
{
    if (const uint32_t result = m_wallet->getSettings(settings.bytes, SettingsRecord::SIZE))
        throw WltXmlConverter::Exception(L"Unable to read the app data in the newly created output file %ls (error %d)",
                                         m_walletPath, int(result));
}

void WltXmlImporter::storeSettings(const SettingsRecord& settings)
{
    if (const uint32_t result = m_wallet->setSettings(settings.bytes, SettingsRecord::SIZE))
        throw WltXmlConverter::Exception(L"Unable to write the app data to %ls (error %d)", m_walletPath, int(result));
}

// Carries the enclosing category down the recursion. Both values are passed by copy, so a category
// changes them for its own descendants and not for its siblings. Elements of other names are
// simply walked through, while a "cards" element is handled whole and not descended into further.
void WltXmlImporter::visit(const xmlNode* node, Category* parent, std::optional<uint64_t> categoryId)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (isElementNamed(node, "category")) {
        parent = addCategory(node, parent);
        // Taken from the new category and not from the attribute, since a duplicate id has been
        // replaced; the cards must follow the id really in use.
        categoryId = parent->getId();
    } else if (isElementNamed(node, "cards")) {
        // Cards outside any category have nowhere to go, which fails the import.
        if (!categoryId)
            throw WltXmlConverter::Exception(L"Category ID not found.");
        for (const xmlNode* card = node->children; card; card = card->next)
            if (isElementNamed(card, "card"))
                importCard(card, *categoryId);
        return;
    }
    for (const xmlNode* child = node->children; child; child = child->next)
        visit(child, parent, categoryId);
}

// Fills the category completely before it joins the tree. Until then the unique_ptr owns it, so an
// exception over a bad attribute frees it. The returned pointer belongs to the tree.
Category* WltXmlImporter::addCategory(const xmlNode* element, Category* parent)
{
    const XmlAttributeReader attributes(element);
    auto category = std::make_unique<Category>();
    category->setName(attributes.text("name").value_or(L"Category").c_str());
    const std::pair<const char*, void (Category::*)(int16_t)> numbers[] = {
        {"iconNumber", &Category::setIconNumber}, {"defaultCardType", &Category::setDefaultCardType}};
    // An absent attribute leaves the category's initial value alone, while one that does not parse
    // fails the import.
    for (const auto& [attribute, setter] : numbers) {
        if (const std::optional<std::string> text = attributes.utf8(attribute)) {
            int64_t value = 0;
            // The bounds make the cast to int16_t below lossless: "40000" is refused rather than
            // turned into a negative number.
            if (!parseDecimalNumber(*text, INT16_MIN, INT16_MAX, value))
                throw WltXmlConverter::Exception(L"Unable to parse %s \"%ls\" for category %ls", attribute,
                                                 utf8ToWString(text->c_str()).c_str(), category->getName().c_str());
            ((*category).*setter)(int16_t(value));
        }
    }
    if (const std::optional<std::wstring> icon = attributes.text("customIconName"))
        category->setCustomIconName(icon->c_str());
    if (const std::optional<std::wstring> name = attributes.text("defaultCardTemplate"))
        category->setDefaultTemplateName(name->c_str());
    const std::optional<std::string> id = attributes.utf8("id");
    if (!id)
        throw WltXmlConverter::Exception(L"Category ID not found.");
    uint64_t value = 0;
    if (!parseHexNumber(*id, UINT64_MAX, value))
        throw WltXmlConverter::Exception(L"Unable to parse id.");
    // Done after all checks on the attributes, so only a category that is about to be added takes
    // up an id.
    category->setId(unusedId(m_categoryIds, value));

    // The tree takes the category over, whatever the outcome.
    Category* added = category.release();
    // A nested category hangs on its parent; only one without a parent goes to the wallet's top
    // level.
    if (parent)
        parent->addChild(added);
    else if (const uint32_t result = m_wallet->appendCategory(added))
        throw WltXmlConverter::Exception(L"Unable to save to the categories to %ls (error %d)", m_walletPath,
                                         int(result));
    return added;
}

// Settles the card's id and its files before adding the card, because the stored record must
// already refer to those files.
void WltXmlImporter::importCard(const xmlNode* element, uint64_t categoryId)
{
    const WltXmlCardReader reader(element, categoryId, !m_settings.encryptedData());
    DDCardRec card;
    reader.read(card);
    const uint64_t given = card.LongLongFieldValue(DDCardRec::CARD_ID);
    const uint64_t id = unusedId(m_cardIds, given);
    // The record is changed only if the id was taken: a second card with the same id is kept as a
    // card of its own and does not replace the first.
    if (id != given)
        if (const uint32_t result = card.SetLongLongField(DDCardRec::CARD_ID, id))
            throw WltXmlConverter::Exception(L"Wallet exception %d on card \"%ls\"", int(result),
                                             reader.name().c_str());
    importEmbeddedFile(card, element, DDCardRec::SLOT_PICTURE);
    importEmbeddedFile(card, element, DDCardRec::SLOT_ATTACHMENT);
    // Encrypted blocks are stored as they came; a plain document's cards are encrypted under the
    // new wallet's key.
    if (const uint32_t result = m_wallet->addCard(card, !m_settings.encryptedData()))
        cardFailed(result, reader.name());
    const bool embedsFiles = card.GetFileState(DDCardRec::SLOT_PICTURE) == DDCardRec::FILE_EMBEDDED ||
                             card.GetFileState(DDCardRec::SLOT_ATTACHMENT) == DDCardRec::FILE_EMBEDDED;
    // A card with an embedded file is committed at once and the count starts again. For 450 cards
    // without files, commits follow the 200th and the 400th, and the last 50 go out with the final
    // commit in fill().
    if (embedsFiles || ++m_uncommittedCards >= kCardsPerCommit)
        commit();
}

// Handles one slot of the card, which may well have no file. An element that names both an id and
// a path is taken by its id.
void WltXmlImporter::importEmbeddedFile(DDCardRec& card, const xmlNode* cardElement, int slot)
{
    const char* graphics = slot == DDCardRec::SLOT_PICTURE ? "true" : "false";
    const xmlNode* embedded = nullptr;
    // The first element that fits the slot wins. One without "isGraphics" equals neither text and
    // is passed over for both slots.
    for (const xmlNode* child = cardElement->children; child && !embedded; child = child->next)
        if (isElementNamed(child, "embeddedFile") && XmlAttributeReader(child).utf8("isGraphics") == graphics)
            embedded = child;
    if (!embedded)
        return;
    const XmlAttributeReader attributes(embedded);
    const std::wstring name = attributes.text("filename").value_or(L"");
    if (attributes.has("embeddedFileID"))
        importFileData(card, slot, embedded, name);
    else if (const std::optional<std::string> path = attributes.utf8("path"))
        importFileAtPath(card, slot, *path, name);
    else
        throw WltXmlConverter::Exception(L"Path attribute not found.");
}

// Relies on the caller having seen "embeddedFileID", as the attribute is dereferenced without a
// test.
void WltXmlImporter::importFileData(DDCardRec& card, int slot, const xmlNode* embedded, const std::wstring& name)
{
    int64_t id = 0;
    if (!parseDecimalNumber(*XmlAttributeReader(embedded).utf8("embeddedFileID"), INT32_MIN, INT32_MAX, id))
        throw WltXmlConverter::Exception(L"Unable to find embedded file in XML");
    // The number is written out again as plain decimal, while the keys are kept as the document
    // has them. A reference to 12 therefore finds only a file whose id is written "12".
    const auto file = m_files.find(std::to_string(id));
    if (file == m_files.end())
        throw WltXmlConverter::Exception(L"Unable to find embedded file in XML");
    const std::optional<std::string> data = XmlAttributeReader(file->second).utf8("data");
    ByteBuffer bytes;
    // Absent, undecodable and empty data all end here, so a file of no bytes cannot be imported.
    if (!data || !base64Decode(data->c_str(), bytes) || bytes.empty())
        throw WltXmlConverter::Exception(L"Unable to find embedded file data in XML");

    // Here the bytes are a whole record with its head, whose shape must be checked before anything
    // reads a length or digest from it.
    if (m_settings.encryptedData()) {
        if (!isEncryptedFileRecord(bytes))
            throw WltXmlConverter::Exception(L"Encrypted data is not valid for file %ls", name.c_str());
        storeEncryptedRecord(card, slot, bytes, name);
        return;
    }
    // In a plain document the bytes are the file itself, so their count is the file's length. For
    // an encrypted record the same limit was applied to the length in its head.
    if (bytes.size() > DDCardRec::MAX_EMBEDDED_FILE)
        throw WltXmlConverter::Exception(L"Unable to SetEmbeddedFileFromData");
    if (const uint32_t result = card.EmbedFileData(*m_wallet, slot, bytes.data(), bytes.size(), name.c_str(), true))
        fileFailed(result, name);
}

// Expects a record that passed isEncryptedFileRecord(), since the length and the digest after it
// are read without a size check.
void WltXmlImporter::storeEncryptedRecord(DDCardRec& card, int slot, const ByteBuffer& record, const std::wstring& name)
{
    // The record goes in as it is, unless the wallet already holds one of the same content; the
    // card then refers to it by length and digest.
    uint32_t section = 0;
    // Length and digest describe the plain data, so the same file is recognised even where its
    // encrypted bytes differ through another random block.
    uint32_t result = m_wallet->findFileSection(DBWallet::getLE32(record.data()), record.data() + 4, section);
    // Only "not found" leads to storing. Another error keeps its code, skips the attach step and
    // is reported at the end.
    if (result == DBWallet::DBW_ERR_SXN_NOT_FOUND)
        result = m_wallet->storeFile(record.data(), record.size(), section);
    // Reached with success either way, whether the record was found or has just been stored.
    if (!result)
        result = card.AttachEmbeddedRecord(*m_wallet, slot, record.data(), name.c_str());
    if (result)
        fileFailed(result, name);
}

// Each obstacle is first noted as a result code, so that every failure ends in the one message
// below with the path and a reason.
void WltXmlImporter::importFileAtPath(DDCardRec& card, int slot, const std::string& path, const std::wstring& name)
{
    const std::wstring shown = utf8ToWString(path.c_str());
    // Embedding takes the wallet's key, which an encrypted document does not hand on.
    uint32_t result = DBWallet::DBW_PASSWORD_NOT_GIVEN;
    if (!m_settings.encryptedData()) {
        // Stands as the reason when the document has no folder or the name is not a bare one; the
        // file system is not asked in those cases.
        result = DBWallet::DBA_FILE_OPEN;
        if (m_fileFolder && isBareFileName(path)) {
            std::wstring fullPath = *m_fileFolder;
            GetPlatform()->getFileSystem()->appendPath(fullPath, shown.c_str());
            result = card.SetFileFromPath(*m_wallet, slot, fullPath.c_str(), kEmbedFile,
                                          name.empty() ? nullptr : name.c_str());
        }
    }
    if (result)
        throw WltXmlConverter::Exception(L"Unable to set attached file \"%ls\" (reason: %d)", shown.c_str(),
                                         int(result));
}
