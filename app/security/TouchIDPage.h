#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class TouchIDPage;
}

// The switch that lets Touch ID unlock the wallet, with a line saying whether it does.
class TouchIDPage : public QWidget {
    Q_OBJECT
public:
    explicit TouchIDPage(QWidget* parent = nullptr);
    ~TouchIDPage() override;

    void setUp(bool touchIDOn);

signals:
    // Clicks only: setting the switch while the page is set up is no request.
    void switchClicked();
    void donePressed();

private:
    std::unique_ptr<Ui::TouchIDPage> m_ui;
};
