#pragma once

class DocumentServices;
class TreeControllerServices;

// What the wallet model uses of the card view controller of a wallet window: the way back to the
// document, the document's tree controller, and the redraw of the card shown.
class CardViewServices {
public:
    virtual ~CardViewServices() = default;
    // The document that shows the card view (not owned by the view).
    virtual DocumentServices* document() = 0;
    virtual TreeControllerServices& treeController() = 0;
    virtual void refreshView() = 0;
};
