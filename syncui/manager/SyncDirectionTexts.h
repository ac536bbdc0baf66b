#pragma once
#include <QString>

#include <cstdint>

// How a direction reads in the sync manager's list, its edit sheet and its menu, filled with the
// location's user-friendly name: 0 two-way, 1 the wallet overwrites the location, 2 the location
// overwrites the wallet; any other value "None".
QString syncDirectionString(int32_t direction, const QString& locationName);
