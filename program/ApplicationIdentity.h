#pragma once

// The program's identity (bundle identifier, name, executable, versions) as the crash reporter
// and the information windows read it. Set once at start, before anything reads it.
void setApplicationIdentity();

inline constexpr const char* kApplicationBundleIdentifier = "com.zoverivir.Kestrin.mac";
