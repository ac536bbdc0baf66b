#pragma once

class CardAttachment;

// Opens a linked attachment with the application the desktop chooses for it; an embedded one
// (extracted first by the caller) or none is left alone.
void openAttachment(const CardAttachment& attachment);
