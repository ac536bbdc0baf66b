#pragma once
#include "walletmodel/xml/WalletXmlParser.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <gtest/gtest.h>

#include <string>

// Parses a hand-written document; the test fails when it does not parse.
inline XmlDocPtr parseDocument(const std::string& text)
{
    XmlDocPtr document = WalletXmlParser::parse(text.data(), text.size());
    EXPECT_TRUE(document) << text;
    return document;
}

// The message of the converter's exception that `work` throws; empty when it throws none.
template <class Work>
std::wstring converterMessage(Work work)
{
    try {
        work();
    } catch (const WltXmlConverter::Exception& exception) {
        return exception.message();
    }
    return std::wstring();
}
