#include "low/Core.h"
