#pragma once
#include "Tern/views/TextLayoutSource.h"

#include <functional>

class QPaintDevice;

namespace tern {

// Draws what the styler marks and Qt does not: code-block backgrounds under the text, rules and
// quote stripes over it. Each pass opens its own painter on the device; without a device only the
// text is drawn.
class TernLayoutManager {
public:
    virtual ~TernLayoutManager() = default;

    // Draws the text shown by the characters through drawText, with the passes around it; origin
    // moves the layout's coordinates onto the device.
    virtual void drawGlyphs(QPaintDevice* device, const TextLayoutSource& source, TextRange characters, QPointF origin,
                            const std::function<void()>& drawText);
};

// Draws the text, then outlines every line fragment: the used rect in blue, the row in red.
class TernDebugLayoutManager : public TernLayoutManager {
public:
    void drawGlyphs(QPaintDevice* device, const TextLayoutSource& source, TextRange characters, QPointF origin,
                    const std::function<void()>& drawText) override;
};

} // namespace tern
