#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// The password generator window and its silent generation, for the properties editor.
class PasswordGeneratorService {
public:
    virtual ~PasswordGeneratorService() = default;
    // Runs the window modally; true when it was closed with Insert and a password was generated.
    virtual bool showGeneratePasswordWindow() = 0;
    virtual QString generatedPassword() = 0;
    virtual QString generatedMemoryAid() = 0;
    virtual bool appendMemoryAidToNote() = 0;
    // With the saved settings, without a window; null with the error set on failure.
    virtual QString generatePasswordFromPreferences(QString* memoryAid, ErrorObject* error) = 0;
};
