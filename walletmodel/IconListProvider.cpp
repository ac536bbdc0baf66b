/*
 * Keeps one process-wide provider pointer, null until set and not deleted here.
 */
#include "walletmodel/IconListProvider.h"

namespace {
IconListProvider* s_shared = nullptr;
}

IconListProvider* IconListProvider::sharedIconList() { return s_shared; }

void IconListProvider::setSharedIconList(IconListProvider* provider) { s_shared = provider; }
