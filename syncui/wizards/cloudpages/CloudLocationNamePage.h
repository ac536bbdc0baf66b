#pragma once
#include <QWidget>

#include <memory>

class TargetQuickList;

namespace Ui {
class CloudLocationNamePage;
}

// The cloud wizard's name for a new location: proposed from the account's name and the service's,
// refused when empty or when another location has it.
class CloudLocationNamePage : public QWidget {
    Q_OBJECT
public:
    explicit CloudLocationNamePage(QWidget* parent = nullptr);
    ~CloudLocationNamePage() override;

    void setServiceName(const QString& service);
    // On the way in: the account's name, followed by the service's unless it already holds it.
    void prepare(const QString& displayName);
    QString name() const;
    // Whether the name may be taken; a refusal is shown on the page and focuses the field.
    bool acceptName(const TargetQuickList& targets);

signals:
    void syncClicked();
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudLocationNamePage> m_ui;
    QString m_service;
};
