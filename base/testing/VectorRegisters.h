#pragma once
#include <QString>

// Loads the first eight characters of the text (16 bytes of UTF-16) into each of the sixteen SSE
// registers, as a copy of the text leaves them in the registers it went through. Nothing else
// holds them: a test then sees whether a call saves the registers in memory. Does nothing on
// machines other than x86-64.
void holdInVectorRegisters(const QString& text);
