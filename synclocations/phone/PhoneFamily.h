#pragma once

// The two families of phone and tablet apps: their set-up log-ins, targets, locations and version
// rules differ.
enum class PhoneFamily { IPhone, Android };
