#include "base/testing/PrivateHome.h"

// CTest runs the shards of this program side by side: the user one test keeps in the settings
// (the client's tests keep theirs) must not be read by a test of another shard that expects none.
static const PrivateHome g_privateHome;
