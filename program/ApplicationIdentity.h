#pragma once

struct NightjarBundleInfo;

// The program's identity (bundle identifier, name, executable, versions) as the crash reporter
// reports it and names its storage.
NightjarBundleInfo applicationBundleInfo();

inline constexpr const char* kApplicationBundleIdentifier = "com.zoverivir.Kestrin.mac";
