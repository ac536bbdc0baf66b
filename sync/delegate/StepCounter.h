#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace Sync {

// The run's progress, shared by the run, the driver, the progress thread and the message boxes;
// it may outlive the run.
struct StepCounter {
    std::atomic<int32_t> total{0};
    std::atomic<int32_t> done{0};
    // Progress value last reported (0-50).
    std::atomic<int32_t> shown{0};
    // Set while a question is shown to the user: the reported progress stops creeping.
    std::atomic<bool> paused{false};
};

using SharedStepCounter = std::shared_ptr<StepCounter>;

} // namespace Sync
