#include "cardui/layout/CardLayoutHost.h"

void CardLayoutDelegate::layoutViewReceivedClickOnItem(CardLayoutHost&, int) {}

void CardLayoutDelegate::layoutViewDidToggleHiddenItem(CardLayoutHost&, int, bool) {}
