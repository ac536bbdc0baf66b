/*
 * Keeps one menu item in step with the field it was last given and copies that field's text on
 * request. The caption is refreshed both when the field is set and when the menu is about to show.
 */
#include "cardui/FieldCopyMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

FieldCopyMenu::FieldCopyMenu(QWidget* parent) : QObject(parent), m_menu(new QMenu(parent))
{
    m_menu->setObjectName("cardFaceContextMenu");
    m_copy = m_menu->addAction(tr("Copy Field"));
    m_copy->setObjectName("fieldCopyMenuItem");
    connect(m_menu, &QMenu::aboutToShow, this, &FieldCopyMenu::updateCardFaceContextMenu);
    connect(m_copy, &QAction::triggered, this, &FieldCopyMenu::copyField);
}

void FieldCopyMenu::setRepresentedField(std::optional<CopyableField> field)
{
    m_field = std::move(field);
    updateCardFaceContextMenu();
}

void FieldCopyMenu::updateCardFaceContextMenu()
{
    // A card-face item enables the copy item even when its text is empty; copyField then does
    // nothing.
    const bool hasText = m_field && (m_field->kind == CopyableField::Kind::CardFaceItem || !m_field->text.isEmpty());
    if (!hasText) {
        m_copy->setText(tr("Copy Field"));
        m_copy->setEnabled(false);
        return;
    }
    if (m_field->kind == CopyableField::Kind::Notes) {
        m_copy->setText(tr("Copy Notes"));
    } else {
        QString caption = m_field->caption;
        if (caption.endsWith(':'))
            caption.chop(1);
        m_copy->setText(tr("Copy ") + caption);
    }
    m_copy->setEnabled(true);
}

void FieldCopyMenu::copyField()
{
    if (!m_field)
        return;
    QString text = m_field->text;
    // "1234 5678" is copied as "12345678".
    if (m_field->isCreditCardNumber)
        text.remove(' ');
    // Checked before the clipboard is cleared, so that having nothing to copy leaves its contents
    // alone.
    if (text.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(text);
    if (m_field->isSecret)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data.
    clipboard->setMimeData(data);
}
