/*
 * Converts the revision dictionary to and from an XML property list with libxml2. Both directions
 * walk the same three levels of nested "dict" elements: account, file, entry. In a property list a
 * key and its value are siblings rather than parent and child, so the writer appends them in pairs
 * and the reader pairs them up again in forEachEntry.
 */
#include "synclocations/dropbox/DropboxRevisionPlist.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>

namespace {

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool named(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, xml(name)) == 0;
}

// xmlNodeGetContent returns a newly allocated string that the caller owns, so it is copied into
// the QString before being freed.
QString textOf(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = content ? QString::fromUtf8(reinterpret_cast<const char*>(content)) : QString();
    xmlFree(content);
    return text;
}

// Steps over the whitespace text nodes that the indented output puts between elements, and over
// comments. Returns the node itself when it is already an element, and null at the end of the
// siblings.
const xmlNode* nextElement(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

// Calls `take` with each key and the element that follows it.
void forEachEntry(const xmlNode* dict, const std::function<void(const QString&, const xmlNode*)>& take)
{
    for (const xmlNode* key = nextElement(dict->children); key; key = nextElement(key->next)) {
        if (!named(key, "key"))
            continue;
        const xmlNode* value = nextElement(key->next);
        // A last key without a value ends the walk; there is nothing left to pair.
        if (!value)
            return;
        take(textOf(key), value);
        // Goes on from the value, so that the loop's step moves to the element after the pair.
        key = value;
    }
}

// Appends the key and returns the dict, so that the caller can add the value to it in the same
// expression and the value directly follows its key. xmlNewTextChild escapes characters such as
// "&", which xmlNewChild would read as the start of an entity.
xmlNode* addKey(xmlNode* dict, const QString& key)
{
    xmlNewTextChild(dict, nullptr, xml("key"), xml(key.toUtf8().constData()));
    return dict;
}

} // namespace

QByteArray writeRevisionPlist(const DropboxRevisionDictionary& dictionary)
{
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(xmlNewDoc(xml("1.0")), &xmlFreeDoc);
    xmlCreateIntSubset(document.get(), xml("plist"), xml("-//Apple//DTD PLIST 1.0//EN"),
                       xml("http://www.apple.com/DTDs/PropertyList-1.0.dtd"));
    xmlNode* plist = xmlNewNode(nullptr, xml("plist"));
    xmlNewProp(plist, xml("version"), xml("1.0"));
    // From here on the document owns the whole tree, so freeing the document also frees the nodes
    // added below.
    xmlDocSetRootElement(document.get(), plist);
    xmlNode* accounts = xmlNewChild(plist, nullptr, xml("dict"), nullptr);
    for (auto account = dictionary.begin(); account != dictionary.end(); ++account) {
        xmlNode* files = xmlNewChild(addKey(accounts, account.key()), nullptr, xml("dict"), nullptr);
        for (auto file = account->begin(); file != account->end(); ++file) {
            xmlNode* entries = xmlNewChild(addKey(files, file.key()), nullptr, xml("dict"), nullptr);
            for (auto entry = file->begin(); entry != file->end(); ++entry)
                xmlNewTextChild(addKey(entries, entry.key()), nullptr, xml("string"),
                                xml(entry.value().toUtf8().constData()));
        }
    }
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(document.get(), &text, &length, "UTF-8", 1);
    // The dump's buffer belongs to libxml2's allocator; the bytes are copied before xmlFree
    // releases it.
    const QByteArray bytes(reinterpret_cast<const char*>(text), length);
    xmlFree(text);
    return bytes;
}

std::optional<DropboxRevisionDictionary> readRevisionPlist(const QByteArray& bytes)
{
    // XML_PARSE_NONET keeps the parser from fetching anything over the network, such as the DTD
    // named in the header. Malformed text gives a null document, which ends as nullopt below.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    const xmlNode* plist = document ? xmlDocGetRootElement(document.get()) : nullptr;
    const xmlNode* top = named(plist, "plist") ? nextElement(plist->children) : nullptr;
    if (!named(top, "dict"))
        return std::nullopt;
    DropboxRevisionDictionary dictionary;
    forEachEntry(top, [&](const QString& uid, const xmlNode* files) {
        if (!named(files, "dict"))
            return;
        forEachEntry(files, [&](const QString& fileName, const xmlNode* entries) {
            if (!named(entries, "dict"))
                return;
            forEachEntry(entries, [&](const QString& name, const xmlNode* value) {
                // The levels are created only when a string is stored, so accounts or files with
                // empty dictionaries do not appear in the result. If a key occurs twice, the later
                // string wins.
                if (named(value, "string"))
                    dictionary[uid][fileName][name] = textOf(value);
            });
        });
    });
    return dictionary;
}
