/*
 * Abstract, reference-counted service for setting up and clearing a test folder, supplying the
 * folders and wallet paths used by test runs, and counting files by pattern.
 */
#pragma once
#include "base/CRefCount.h"

#include <string>

namespace cpplib {

// Support for developer test runs.
class TestSystem : public CRefCount {
public:
    virtual bool prepareTestFolder() = 0;
    virtual bool clearTestFolder() = 0;
    virtual std::wstring makeTestWalletPath() = 0;
    virtual std::wstring getTestFolder() = 0;
    virtual std::wstring getOldWalletsFolder() = 0;
    virtual std::wstring getTestWalletsFolder() = 0;
    virtual int countFiles(const wchar_t* folder, const wchar_t* pattern) = 0;
    virtual int reserved() = 0;
};

} // namespace cpplib
