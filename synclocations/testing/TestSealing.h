#pragma once
#include "base/qt/SecretSealing.h"
#include "sync/locations/TargetClassTable.h"

#include <QStringList>

namespace phonetest {

// The phone targets' sealing as the keyring's would be, without a keyring: reversible only here,
// refused on demand. What it hands out refers to the object, which outlives them.
class TestSealing {
public:
    TestSealing() = default;
    TestSealing(const TestSealing&) = delete;
    TestSealing& operator=(const TestSealing&) = delete;

    // The sealing, for phone targets and their finder.
    SecretSealing sealing();
    // A table with the phone classes, whose targets seal with it.
    Sync::TargetClassTable targetClasses();

    bool refuse = false;
    // The keyring accounts asked for, in order.
    QStringList accounts;
};

} // namespace phonetest
