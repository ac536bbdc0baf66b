/*
 * Turns the dynamic properties set in a form into fonts, colours and input limits, and wires small
 * behaviours that its fields, labels and buttons share. The properties are read once, so the form
 * must be built before styleSecurityPage runs.
 */
#include "app/security/SecurityPageKit.h"

#include "appkit/widgets/VelmoTextFieldFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void styleSecurityPage(QWidget& page)
{
    for (QLabel* label : page.findChildren<QLabel*>()) {
        const QString role = label->property("role").toString();
        if (role == QLatin1String("title")) {
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.2);
            label->setFont(font);
        } else if (role == QLatin1String("error")) {
            label->setStyleSheet("color: #b00020");
            label->hide();
        }
    }
    for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
        const QVariant limit = field->property("textLimit");
        if (!limit.isValid())
            continue;
        auto* formatter = new VelmoTextFieldFormatter(field);
        formatter->setMaximumLength(limit.toInt());
        // A field without the property gives an invalid QVariant, whose toBool is false, so the
        // digits-only rule stays off.
        formatter->setNumbersOnly(field->property("numbersOnly").toBool());
        field->setValidator(formatter);
    }
}

void hideErrorOnInput(QLineEdit* field, QLabel* error)
{
    QObject::connect(field, &QLineEdit::textChanged, error, [error](const QString& text) {
        // Emptying the field emits textChanged too; the error then stays as it is.
        if (!text.isEmpty())
            error->hide();
    });
}

void connectHintToggle(QPushButton* toggle, QLabel* hint)
{
    QObject::connect(toggle, &QPushButton::clicked, hint, [toggle, hint] {
        // isVisibleTo leaves out whether the page itself is on screen, so the answer rests on the
        // hint's own state.
        const bool show = !hint->isVisibleTo(hint->parentWidget());
        hint->setVisible(show);
        toggle->setText(show ? QObject::tr("Hide Hint") : QObject::tr("Show Hint"));
    });
}

void renameWithPrefix(QWidget& root, const QString& from, const QString& to)
{
    QList<QObject*> objects = root.findChildren<QObject*>();
    // findChildren leaves out the root itself. From "wallet" to "cloud", "walletHint" becomes
    // "cloudHint"; names without the prefix stay.
    objects.prepend(&root);
    for (QObject* object : objects) {
        const QString name = object->objectName();
        if (name.startsWith(from))
            object->setObjectName(to + name.mid(from.size()));
    }
}
