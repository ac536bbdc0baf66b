#pragma once
#include <QFont>
#include <QString>

// A font by its face name ("Arial", "Arial-BoldMT", "Inconsolata-Bold": family, then the style)
// at a size in points; false in *available when fontconfig has no such family and would only
// substitute its default.
QFont namedFont(const QString& name, int size, bool* available = nullptr);
// The application's font at that size.
QFont systemFont(int size);
