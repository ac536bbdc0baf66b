#pragma once

// Registers the card views with the application shell; the program calls it once at start.
void registerCardUi();
