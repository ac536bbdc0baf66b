#include "walletmodel/xml/WltXmlWrapper.h"

#include "base/QtStrings.h"
#include "walletmodel/xml/Base64.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <QCoreApplication>

#include <string>

namespace {

bool fail(ErrorObject* error, qint64 code, const QString& description)
{
    if (error)
        *error = ErrorObject(WltXmlWrapper::errorDomain, code, {{ErrorObject::localizedDescriptionKey, description}});
    return false;
}

bool fail(ErrorObject* error, const WltXmlConverter::Exception& exception)
{
    return fail(error, WltXmlWrapper::converterErrorCode, wideToQString(exception.message()));
}

// UTF-16 that holds a lone surrogate has no UTF-8 form.
bool hasUtf8Form(const QString& text)
{
    if (text.isNull())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

bool WltXmlWrapper::ConvertWalletFile(const QString& walletPath, const QString& xmlPath, ErrorObject* error)
{
    try {
        WltXmlConverter::exportToFile(wideCString(walletPath).c_str(), wideCString(xmlPath).c_str(), false, nullptr,
                                      false);
        return true;
    } catch (const WltXmlConverter::Exception& exception) {
        return fail(error, exception);
    }
}

bool WltXmlWrapper::ConvertXmlFile(const QString& xmlPath, const QString& walletPath, ErrorObject* error)
{
    try {
        WltXmlConverter::importFromFile(wideCString(xmlPath).c_str(), wideCString(walletPath).c_str(), nullptr);
        return true;
    } catch (const WltXmlConverter::Exception& exception) {
        return fail(error, exception);
    }
}

bool WltXmlWrapper::ConvertWalletFile(const QString& walletPath, QString* xmlString, bool base64Encode,
                                      ErrorObject* error)
{
    try {
        int length = 0;
        const XmlCharPtr text =
            WltXmlConverter::exportToMemory(wideCString(walletPath).c_str(), length, false, nullptr, false);
        if (xmlString) {
            if (base64Encode) {
                const ByteBuffer encoded = ::base64Encode(text.get(), size_t(length));
                *xmlString = QString::fromLatin1(reinterpret_cast<const char*>(encoded.data()));
            } else {
                *xmlString = QString::fromUtf8(reinterpret_cast<const char*>(text.get()), length);
            }
        }
        return true;
    } catch (const WltXmlConverter::Exception& exception) {
        return fail(error, exception);
    }
}

bool WltXmlWrapper::ConvertXmlString(const QString& xmlString, const QString& walletPath, bool isBase64Encoded,
                                     ErrorObject* error)
{
    if (!hasUtf8Form(xmlString))
        return fail(error, unusableInputErrorCode,
                    QCoreApplication::translate("WltXmlWrapper", "Input document string could not be used"));
    const QByteArray utf8 = xmlString.toUtf8();
    try {
        if (isBase64Encoded) {
            ByteBuffer bytes;
            base64Decode(utf8.constData(), bytes);
            WltXmlConverter::importFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                              wideCString(walletPath).c_str(), nullptr);
        } else {
            WltXmlConverter::importFromMemory(utf8.constData(), size_t(utf8.size()), wideCString(walletPath).c_str(),
                                              nullptr);
        }
        return true;
    } catch (const WltXmlConverter::Exception& exception) {
        return fail(error, exception);
    }
}
