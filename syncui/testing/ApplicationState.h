#pragma once

// The application test support's reset (settings store, caches, documents), declared here because
// its header brings the shell's own sync interfaces, whose names the sync engine's classes share.
void resetApplicationState();
