#pragma once
#include <memory>

class GeneratePasswordController;

// Makes the password generator window and registers it with the application shell as the
// password generator; the program keeps it for its whole run (it needs the application object).
std::unique_ptr<GeneratePasswordController> registerPasswordGeneratorWindow();
