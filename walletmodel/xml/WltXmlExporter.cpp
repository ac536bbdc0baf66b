/*
 * Turns an open wallet into a libxml2 tree: settings become attributes of the root, categories
 * become nested elements, and a record lister then adds the cards. In plain mode the wallet is
 * unlocked before its settings are read; in encrypted mode its format and cipher are checked
 * before a document is made. The category walk fills a map from id to element that is handed to
 * the lister, so the two steps cannot be swapped. Failures leave as exceptions, and the owning
 * pointer then frees the half-built tree.
 */
#include "walletmodel/xml/WltXmlExporter.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/ToXmlRecordLister.h"
#include "walletmodel/xml/WalletXmlSettings.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeWriter.h"

using DBWallet::SettingsRecord;

namespace {

// The format and cipher whose encrypted blocks a new wallet made by the import can read: the key
// comes straight from the password (format 12) and the cipher is AES-256.
constexpr uint32_t kEncryptedExportFormat = 12;
constexpr uint16_t kEncryptedExportCipher = 5;

// The cipher stands in one of two settings fields. With the flag set the second one counts, and
// the first is not looked at.
uint16_t encryptionTypeOf(const SettingsRecord& settings)
{
    return settings.get16(settings.hasFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE)
                              ? SettingsRecord::SECOND_ENCRYPTION_TYPE
                              : SettingsRecord::ENCRYPTION_TYPE);
}

// Turns a failed allocation into an exception, so callers use the result unchecked. The element
// belongs to the parent's tree and is not freed by the caller.
xmlNode* newChild(xmlNode* parent, const char* name)
{
    xmlNode* child = xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
    if (!child)
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(DBWallet::DDR_CAN_NOT_ALLOCATE_MEMORY));
    return child;
}

} // namespace

XmlDocPtr WltXmlExporter::write(DBWallet::WalletDatabase& wallet, const wchar_t* walletPath, const wchar_t* password)
{
    if (m_plainMode)
        unlock(wallet, password);

    SettingsRecord settings;
    if (const uint32_t result = wallet.getSettings(settings.bytes, SettingsRecord::SIZE))
        throw WltXmlConverter::Exception(L"Unable to read the app data from %ls (error %d)", walletPath, int(result));
    // An encrypted block travels as it is; only a wallet the import can make again may send one.
    if (!m_plainMode && wallet.getDatabaseVersion() != kEncryptedExportFormat)
        throw WltXmlConverter::Exception(
            L"Encrypted export needs a wallet of format 12; export without encryption instead");
    if (!m_plainMode && encryptionTypeOf(settings) != kEncryptedExportCipher)
        throw WltXmlConverter::Exception(
            L"Encrypted export needs a wallet encrypted with AES-256; export without encryption instead");

    XmlDocPtr document(xmlNewDoc(BAD_CAST "1.0"));
    // A null document gives a null root, so the one test below covers both allocations.
    xmlNode* root = document ? xmlNewDocNode(document.get(), nullptr, BAD_CAST "walletInfo", nullptr) : nullptr;
    if (!root)
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(DBWallet::DDR_CAN_NOT_ALLOCATE_MEMORY));
    xmlDocSetRootElement(document.get(), root);
    XmlAttributeWriter rootAttributes(root, L"wallet", nullptr);
    WalletXmlSettings::write(rootAttributes, settings, m_plainMode, wallet.getCommitCount());

    const uint32_t loaded = wallet.loadCategories();
    const DBWallet::CategoryList* categories = wallet.getCategoryTree();
    // A load that reports success but leaves no tree is an error too, and gets a code of its own.
    if (loaded || !categories)
        throw WltXmlConverter::Exception(L"Unable to read the category table %ls (error %d)", walletPath,
                                         int(loaded ? loaded : DBWallet::DBW_CATEGORIES_NOT_OPEN));
    // Pointers from an earlier call belong to another document, and emplace() would not replace
    // them.
    m_categoryElements.clear();
    writeCategories(newChild(root, "categories"), *categories);

    WltXmlConverter::ToXmlRecordLister(wallet, root, m_categoryElements, m_plainMode, m_lenient).writeCards();
    return document;
}

// The no-password test comes first, so a null password is refused only for a wallet that has one.
void WltXmlExporter::unlock(DBWallet::WalletDatabase& wallet, const wchar_t* password)
{
    if (wallet.isNoPasswordWallet())
        password = DBWallet::defaultWalletPassword();
    else if (!password)
        throw WltXmlConverter::Exception(L"Password is required");
    if (wallet.providePassword(password))
        throw WltXmlConverter::Exception(L"Password is incorrect");
}

// Goes depth first and recurses once per level, so a parent's element exists before its children
// are added to it.
void WltXmlExporter::writeCategories(xmlNode* parent, const DBWallet::CategoryList& categories)
{
    for (const DBWallet::Category* category : categories) {
        xmlNode* element = newChild(parent, "category");
        XmlAttributeWriter attributes(element, L"category", category->getName().c_str());
        attributes.name(category->getName().c_str());
        attributes.decimal("iconNumber", category->getIconNumber());
        attributes.decimal("defaultCardType", category->getDefaultCardType());
        if (const wchar_t* icon = category->getCustomIconName()) {
            if (m_lenient)
                attributes.textOrEmpty("customIconName", icon);
            else
                attributes.text("customIconName", icon);
        }
        if (!category->getDefaultTemplateName().empty())
            attributes.textOrEmpty("defaultCardTemplate", category->getDefaultTemplateName().c_str());
        // Written in hexadecimal, as the importer parses it: id 255 becomes "0xff".
        attributes.format("id", "0x%llx", (unsigned long long)category->getId());
        m_categoryElements.emplace(category->getId(), element);
        writeCategories(element, category->getChildList());
    }
}
