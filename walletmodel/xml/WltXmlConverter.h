#pragma once
#include "walletmodel/xml/XmlPointers.h"

#include <cstddef>

// Turns a whole wallet file into one XML document (root element "walletInfo") and such a document
// into a new wallet file. In encrypted mode card data stay as the wallet keeps them (its encrypted
// blocks and its password hash travel as they are, so the new wallet opens with the old
// password); in plain mode they are written decrypted. Every failure is an Exception; nothing is
// kept between calls.
class WltXmlConverter {
public:
    class Exception {
    public:
        // A print-format message (texts as "%ls") of at most 1023 characters.
        explicit Exception(const wchar_t* format, ...);
        const wchar_t* message() const { return m_message; }

    private:
        wchar_t m_message[1024];
    };

    // The export's card-record lister and card-field lister.
    class ToXmlRecordLister;
    class ToXmlFieldLister;

    // Exports the wallet to an XML file, which replaces an older one only once it is complete.
    // The password is needed in plain mode unless the wallet has none. With `lenient`, a card
    // listing that stops on a record of invalid length, a card without encrypted data and an
    // unusable custom icon name are passed over.
    static void exportToFile(const wchar_t* walletPath, const wchar_t* xmlPath, bool plainMode, const wchar_t* password,
                             bool lenient);
    // The same into a UTF-8 text of `length` bytes.
    static XmlCharPtr exportToMemory(const wchar_t* walletPath, int& length, bool plainMode, const wchar_t* password,
                                     bool lenient);

    // Builds a new wallet from an XML file; it replaces an existing wallet at that path only once
    // it is complete. A plain-mode document gets the password, or no password when none is given.
    // Embedded files named by "path" are taken from the XML file's folder.
    static void importFromFile(const wchar_t* xmlPath, const wchar_t* walletPath, const wchar_t* password);
    // The same from UTF-8 bytes; a document naming files by "path" cannot be imported this way.
    static void importFromMemory(const char* bytes, size_t length, const wchar_t* walletPath, const wchar_t* password);
};
