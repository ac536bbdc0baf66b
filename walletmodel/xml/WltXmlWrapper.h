#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// The application's entry points to wallet XML: each converts in encrypted mode, with embedded
// files inside the document, and answers false with an error of the converter's domain when it
// fails (code 1: the converter's message; code 2: an import string that is no usable text).
class WltXmlWrapper {
public:
    static inline const QString errorDomain = QStringLiteral("com.zoverivir.WltXmlConverter.ErrorDomain");
    static constexpr qint64 converterErrorCode = 1;
    static constexpr qint64 unusableInputErrorCode = 2;

    // Exports the wallet to an XML file.
    static bool ConvertWalletFile(const QString& walletPath, const QString& xmlPath, ErrorObject* error = nullptr);
    // Imports an XML file into a new wallet, with no password given.
    static bool ConvertXmlFile(const QString& xmlPath, const QString& walletPath, ErrorObject* error = nullptr);
    // Exports the wallet to a string: the document, or with `base64Encode` its UTF-8 bytes in
    // Base64.
    static bool ConvertWalletFile(const QString& walletPath, QString* xmlString, bool base64Encode,
                                  ErrorObject* error = nullptr);
    // Imports a document given as a string, or with `isBase64Encoded` as the Base64 of its bytes.
    static bool ConvertXmlString(const QString& xmlString, const QString& walletPath, bool isBase64Encoded,
                                 ErrorObject* error = nullptr);
};
