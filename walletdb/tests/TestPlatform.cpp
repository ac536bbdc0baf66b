/*
 * Runs the engine's tests on the Linux platform with texts and a crypto system that tests can
 * replace. The static functions all act on the single g_platform object, so a change lasts until
 * it is undone.
 */
#include "TestPlatform.h"

#include <cwchar>

bool TestResourceSystem::loadString(const wchar_t* key, wchar_t* buffer, int size)
{
    if (shipped)
        return shipped->loadString(key, buffer, size);
    auto it = texts.find(key);
    if (it == texts.end() || size <= 0)
        return false;
    std::wcsncpy(buffer, it->second.c_str(), static_cast<size_t>(size));
    // wcsncpy leaves no terminator when the text fills the buffer: with size 4, "Hello" becomes
    // "Hel".
    buffer[size - 1] = 0;
    return true;
}

uint32_t TestResourceSystem::getStringLength(const wchar_t* key)
{
    if (shipped)
        return shipped->getStringLength(key);
    auto it = texts.find(key);
    return it == texts.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

namespace {
// Constructed before any test runs, so it is the process platform.
TestPlatform g_platform;
} // namespace

TestPlatform::TestPlatform() : m_resources(new TestResourceSystem) {}

std::map<std::wstring, std::wstring>& TestPlatform::texts()
{
    // The platform keeps its own reference to the resource system, so the map outlives this
    // temporary pointer.
    return static_cast<TestResourceSystem*>(g_platform.getResourceSystem().get())->texts;
}

void TestPlatform::useShippedTexts(bool shipped)
{
    // The qualified call skips the override, which would return this same object and make
    // loadString call itself without end.
    g_platform.m_resources->shipped = shipped ? g_platform.PosixPlatform::getResourceSystem() : nullptr;
}

cpplib::TCRefPtr<cpplib::CryptoSystem> TestPlatform::getCryptoSystem()
{
    return m_crypto ? m_crypto : PosixPlatform::getCryptoSystem();
}

void TestPlatform::replaceCryptoSystem(cpplib::TCRefPtr<cpplib::CryptoSystem> crypto) { g_platform.m_crypto = crypto; }
