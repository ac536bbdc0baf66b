/*
 * Wipes the displayed value's text as its item is destroyed.
 */
#include "cardui/layout/CardLayoutItem.h"

#include "base/QtStrings.h"

CardLayoutItem::~CardLayoutItem() { wipeString(text); }
