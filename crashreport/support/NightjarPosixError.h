#pragma once

#include "base/qt/ErrorObject.h"

// A failed system call as an error object: domain "NSPOSIXErrorDomain", the error number as
// code and the system's text as description.
ErrorObject nightjarPosixError(int errorNumber);
