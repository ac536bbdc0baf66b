/*
 * Compiles an XSLT style sheet once and runs it over a card's XML to produce HTML bytes. Each call
 * of htmlString builds its own source document, access rules and context; only the compiled style
 * sheet is shared between calls. A failure at any stage ends in an empty result without a message.
 */
#include "cardui/html/CardTransforms.h"

#include "cardui/html/CardXml.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace {

// libxslt objects must go back through the library's own free functions, not delete.
struct SecurityPrefsFree {
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};

struct TransformContextFree {
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};

// Forbids every file and network access; the style sheet needs none.
std::unique_ptr<xsltSecurityPrefs, SecurityPrefsFree> lockedDownPrefs()
{
    std::unique_ptr<xsltSecurityPrefs, SecurityPrefsFree> prefs(xsltNewSecurityPrefs());
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    return prefs;
}

// Style sheet errors are ours, not the user's: the preview stays empty without a message.
void ignoreErrors(void*, const char*, ...) {}

} // namespace

CardTransforms::CardTransforms(const QByteArray& styleSheet)
{
    // This handler is libxslt's global one, not one of this object alone.
    xsltSetGenericErrorFunc(nullptr, ignoreErrors);
    xmlDoc* document = xmlReadMemory(styleSheet.constData(), int(styleSheet.size()), "CardTransforms.xsl", "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return;
    // The compiled style sheet owns the document; a failed compilation leaves it to us.
    m_styleSheet = xsltParseStylesheetDoc(document);
    if (!m_styleSheet)
        xmlFreeDoc(document);
}

CardTransforms::~CardTransforms()
{
    if (m_styleSheet)
        xsltFreeStylesheet(m_styleSheet);
}

CardTransforms& CardTransforms::shared()
{
    // Created on the first call and kept; the resource is not read again.
    static CardTransforms transforms([] {
        QFile file(QStringLiteral(":/card/CardTransforms.xsl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    return transforms;
}

QByteArray CardTransforms::htmlString(CardObject& card) const
{
    if (!m_styleSheet)
        return QByteArray();
    const XmlDocPtr source = CardXml::xmlDocument(card);
    // Declared before the context, which refers to them, so that they are destroyed after it.
    const auto prefs = lockedDownPrefs();
    std::unique_ptr<xsltTransformContext, TransformContextFree> context(
        xsltNewTransformContext(m_styleSheet, source.get()));
    // If the access rules cannot be attached, the transformation does not run at all.
    if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
        return QByteArray();
    xsltSetTransformErrorFunc(context.get(), nullptr, ignoreErrors);
    const XmlDocPtr result(
        xsltApplyStylesheetUser(m_styleSheet, source.get(), nullptr, nullptr, nullptr, context.get()));
    // A result tree can exist although the transformation stopped with an error, so the state is
    // checked too.
    if (!result || context->state != XSLT_STATE_OK)
        return QByteArray();
    xmlChar* bytes = nullptr;
    int size = 0;
    // Serialises by the style sheet's own output settings.
    if (xsltSaveResultToString(&bytes, &size, result.get(), m_styleSheet) != 0)
        return QByteArray();
    // The library allocated the buffer; it is freed on return, after QByteArray has copied it.
    const XmlCharPtr owned(bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), size);
}
