#pragma once

#include "crashreport/capture/LoadedImage.h"

namespace nightjar {

// The loaded objects in load order. glibc tells nobody when an object is loaded, so the list is
// brought up to date on request at run time (imageCacheRefresh), and at crash time objects loaded
// since are added from the loader's own list (imageCacheAddLoadedAtCrash). Lookups take no lock.

// Run time only: adds the objects loaded since the last call and marks those unloaded since.
void imageCacheRefresh();

// Crash time: adds objects of the loader's list that are not listed yet, from a fixed pool.
void imageCacheAddLoadedAtCrash();

const LoadedImage* imageCacheHead();
const LoadedImage* imageCacheMainImage(); // the program itself
const LoadedImage* imageCacheSelfImage(); // the object holding the crash reporter's code

// The first loaded (not unloaded) image holding the address; nullptr when none does.
const LoadedImage* imageContainingAddress(uintptr_t address);

// The first loaded image whose path equals name, or contains it when exact is false.
const LoadedImage* imageNamed(const char* name, bool exact);

// The crash-information message of an image: ELF objects carry none, so always nullptr.
const char* imageCrashInfoMessage(const LoadedImage* image);

} // namespace nightjar
