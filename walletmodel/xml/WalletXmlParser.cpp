#include "walletmodel/xml/WalletXmlParser.h"

#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <climits>

static_assert(LIBXML_VERSION >= 20913, "wallet XML needs libxml2 2.9.13 or later");

namespace WalletXmlParser {
namespace {

// Stops at "<!DOCTYPE", before any of its declarations is read.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

} // namespace

void initialize()
{
    static const bool ready = [] {
        LIBXML_TEST_VERSION
        return true;
    }();
    (void)ready;
}

XmlDocPtr parse(const char* bytes, size_t length)
{
    initialize();
    if (!bytes || length > size_t(INT_MAX))
        return nullptr;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return nullptr;
    context->sax->internalSubset = refuseDocumentType;
    // Documents with pictures pass the parser's 10 MB look-ahead limit, which "huge" lifts; what
    // else it lifts (nesting up to 2048 levels, longer texts) stays within the size of the input.
    XmlDocPtr document(xmlCtxtReadMemory(context, bytes, int(length), nullptr, nullptr,
                                         XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const bool stopped = context->disableSAX != 0;
    xmlFreeParserCtxt(context);
    if (stopped || (document && (document->intSubset || document->extSubset)))
        return nullptr;
    return document;
}

} // namespace WalletXmlParser
