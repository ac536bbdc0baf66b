#pragma once
#include <string>

namespace platformlibposix {

// The names of temporary files: a prefix, a part no other user can guess (12 characters drawn
// from 62) and ".tmp".
std::string temporaryName(const std::string& prefix);
// Whether `name` has that form for `prefix`.
bool isTemporaryName(const char* name, const std::string& prefix);

// Only for tests: a fixed part in place of the random one (null: random again), so that they can
// plant links under every name the service could choose.
void replaceTemporaryNamePart(std::string (*namePart)());
// Only for tests: temporaries named from the start, as on a file system without anonymous files.
void useNamedTemporariesOnly(bool namedOnly);
bool namedTemporariesOnly();

} // namespace platformlibposix
