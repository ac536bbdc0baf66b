#pragma once
#include "info/WhatsNewPage.h"

#include <QDialog>

#include <memory>

class InfoServices;
namespace Ui {
class WhatsNewController;
}

// The modal What's New window: the page in a text browser and a Close button. However it is closed,
// it ends with response code 1.
class WhatsNewController : public QDialog {
    Q_OBJECT
public:
    explicit WhatsNewController(InfoServices& services, QWidget* parent = nullptr,
                                const whatsnew::MarkdownToHtml& render = whatsnew::renderNotes);
    ~WhatsNewController() override;

    // Runs the window modally; returns when it has closed.
    void showWhatsNewWindow();
    const QString& html() const { return m_html; }

    void done(int) override;

private:
    InfoServices& m_services;
    std::unique_ptr<Ui::WhatsNewController> m_ui;
    QString m_html;
};
