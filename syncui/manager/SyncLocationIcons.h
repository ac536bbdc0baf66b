#pragma once
#include <QPixmap>
#include <QString>

class Target;

// The pictures of the sync set-up windows: each kind of location at 16 and 32 pixels, the wallet
// file logo, found by their names (".tiff" is added to a name without an extension).
QPixmap syncSetupImage(const QString& name);
// The name of the target kind's picture: the list's 16-pixel one or the edit sheet's 32-pixel one.
QString syncLocationIconName(const Target& target, int size);
QPixmap syncLocationIcon(const Target& target, int size);
