#pragma once
#include "base/posix/PosixPlatform.h"

#include <map>
#include <string>

// The Linux platform with two changes for the engine's tests: string texts come from a table
// the test fills, and a test may serve its own crypto system.
class TestResourceSystem : public cpplib::ResourceSystem {
public:
    bool loadString(const wchar_t* key, wchar_t* buffer, int size) override;
    uint32_t getStringLength(const wchar_t* key) override;

    std::map<std::wstring, std::wstring> texts;
    // When set, the program's own string tables answer instead.
    cpplib::TCRefPtr<cpplib::ResourceSystem> shipped;
};

class TestPlatform : public platformlibposix::PosixPlatform {
public:
    TestPlatform();
    cpplib::TCRefPtr<cpplib::ResourceSystem> getResourceSystem() override { return m_resources; }
    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override;

    // The texts of the test platform's string table.
    static std::map<std::wstring, std::wstring>& texts();
    // Switches between the test's texts and the program's own string tables.
    static void useShippedTexts(bool shipped);
    // Serves this crypto system in place of the platform's until it is replaced by null.
    static void replaceCryptoSystem(cpplib::TCRefPtr<cpplib::CryptoSystem> crypto);

private:
    cpplib::TCRefPtr<TestResourceSystem> m_resources;
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_crypto;
};
