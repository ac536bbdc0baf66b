#pragma once

namespace platformlibposix {

// The steps of a temporary file's life at which another user of a shared folder could act: right
// after the temporary is made, right after it is given a name, right before it is put in place
// of its target and right before it is removed.
enum class TemporaryStep { Made, Named, Placing, Removing };

// Only for tests, which act as that other user at each step: called on the thread that takes the
// step (null: nothing is called).
void observeTemporarySteps(void (*observer)(TemporaryStep));
void reachTemporaryStep(TemporaryStep step);

} // namespace platformlibposix
