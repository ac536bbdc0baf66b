#pragma once
#include "appkit/widgets/LongListView.h"

#include <QTreeView>

// The wallet window's tree as its form makes it: thousands of cards, scrolled as a long list.
class WalletTreeView : public LongListView<QTreeView> {
public:
    explicit WalletTreeView(QWidget* parent = nullptr) : LongListView<QTreeView>(parent) {}
};
