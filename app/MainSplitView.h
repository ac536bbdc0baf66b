#pragma once
#include "appkit/widgets/CollapsingSplitView.h"

// The wallet window's split view as its form makes it: the left column beside the card column.
class MainSplitView : public CollapsingSplitView {
public:
    explicit MainSplitView(QWidget* parent = nullptr) : CollapsingSplitView(Qt::Horizontal, parent) {}
};
