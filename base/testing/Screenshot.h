#pragma once
#include <QString>

class QWidget;

namespace kestrintesting {

// Renders the widget into a PNG under "screenshots/" of the test's working folder; true when it is
// not blank (more than one colour). The path is handed out.
bool grabToPng(QWidget& widget, const QString& name, QString* path = nullptr);

} // namespace kestrintesting
