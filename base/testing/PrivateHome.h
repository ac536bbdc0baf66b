#pragma once
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <memory>
#include <vector>

// A home and settings, data, cache and state folders of the test process's own, named by HOME
// and the XDG variables while the object lives. CTest runs tests as processes in parallel: none may
// see the preferences or logs of another.
class PrivateHome {
public:
    PrivateHome();
    const ScratchFolder& folder() const { return m_folder; }

private:
    ScratchFolder m_folder;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_variables;
};
