/*
 * Renders a widget to an image, saves it as a PNG and samples its pixels to tell a drawn widget
 * from a blank one.
 */
#include "base/testing/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QWidget>

namespace kestrintesting {

bool grabToPng(QWidget& widget, const QString& name, QString* path)
{
    const QImage image = widget.grab().toImage();
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // Set before saving, so the caller has the path even when the result is false.
    if (path)
        *path = file;
    if (image.isNull() || !image.save(file, "PNG"))
        return false;
    QSet<QRgb> colours;
    // Looks at every third pixel both ways and stops at the second colour: a blank 300 by 90 image
    // costs 100 * 30 = 3000 samples.
    for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size() > 1;
}

} // namespace kestrintesting
