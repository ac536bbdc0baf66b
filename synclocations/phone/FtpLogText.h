#pragma once
#include "synclocations/phone/FtpReplies.h"

#include <cstddef>
#include <string>

// A line of an FTP exchange as it may be logged, without the secrets it carries: a "PASS" command
// shows "PASS ****", the pairing code of "SITE ACCESSCODE" shows "****", and so does the sync
// log-in in the device's "219" answer to that command (`lastCommandSent` is the command sent
// before the line).
std::string maskedFtpLine(const char* data, size_t size, SiteCommand lastCommandSent = SiteCommand::Other);
