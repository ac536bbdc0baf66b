#pragma once
#include <QIcon>
#include <QString>

// The toolbar's pictures, drawn by the program: "Lock", "Synchronize", "NewCategory", "NewCard",
// "NewShortcut", "SecurityOptions", "SyncSetup". Another name gives an empty icon.
QIcon toolbarPicture(const QString& name);
