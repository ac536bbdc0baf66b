#pragma once
#include <QIcon>
#include <QString>

#include <cstdint>

// The picture of a link direction (0 two-way, 1 the wallet overwrites the location, 2 the location
// overwrites the wallet, 3 no sync) by its file name; another value shows none.
QString syncDirectionIconName(int32_t direction);
QIcon syncDirectionIcon(int32_t direction);
