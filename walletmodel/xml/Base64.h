#pragma once
#include "base/ByteBuffer.h"

#include <cstddef>

// Base64 of the standard alphabet, the last group completed with "=", as wallet XML documents
// and the sync accounts' keychain entries hold it. The coding is libb64's.

// The text of `length` bytes: a line break after every 72 characters and one at the end, then a
// NUL. The buffer (larger than the text) wipes itself, since the bytes may be a secret. Empty for
// no bytes, or for more than a buffer can hold.
ByteBuffer base64Encode(const void* bytes, size_t length);

// The bytes of a NUL-terminated text; characters outside the alphabet (line breaks, "=") are
// passed over. False, with `bytes` empty, for a null or empty text, or when the buffer cannot be
// had.
bool base64Decode(const char* text, ByteBuffer& bytes);
