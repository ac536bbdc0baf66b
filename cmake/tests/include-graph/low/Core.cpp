#include "high/Window.h"
