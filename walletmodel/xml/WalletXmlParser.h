#pragma once
#include "walletmodel/xml/XmlPointers.h"

#include <cstddef>

// Reading wallet XML with libxml2: never from the network, and without document type
// declarations, whose entities could blow a small document up to any size.
namespace WalletXmlParser {

// Readies libxml2 once per process, after checking that the library is new enough.
void initialize();
// Null when the bytes are not a well-formed document of this kind.
XmlDocPtr parse(const char* bytes, size_t length);

} // namespace WalletXmlParser
