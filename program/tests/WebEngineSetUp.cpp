#include <QCoreApplication>

// The contact form's web view (Qt WebEngine) needs shared contexts before the test kit's main makes
// the application object; Chromium runs without its sandbox or GPU (the tests may run as root).
namespace {

[[maybe_unused]] const bool webEnginePrepared = [] {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace
