#include "low/platform/Files.h"
