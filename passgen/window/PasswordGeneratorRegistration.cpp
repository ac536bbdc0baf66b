/*
 * Registers the generator by bare pointer, so the returned owner must stay alive while the service
 * is in use.
 */
#include "passgen/window/PasswordGeneratorRegistration.h"

#include "appkit/services/NeighbourServices.h"
#include "passgen/window/GeneratePasswordController.h"

std::unique_ptr<GeneratePasswordController> registerPasswordGeneratorWindow()
{
    auto controller = std::make_unique<GeneratePasswordController>();
    NeighbourServices::registerPasswordGenerator(controller.get());
    return controller;
}
