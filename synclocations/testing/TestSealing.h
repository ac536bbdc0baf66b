#pragma once
#include <QStringList>

namespace phonetest {

// The phone targets' sealing as the keyring's would be, without a keyring: reversible only here,
// refused on demand; installed while the object lives.
class TestSealing {
public:
    TestSealing();
    ~TestSealing();
    TestSealing(const TestSealing&) = delete;
    TestSealing& operator=(const TestSealing&) = delete;

    bool refuse = false;
    // The keyring accounts asked for, in order.
    QStringList accounts;
};

} // namespace phonetest
