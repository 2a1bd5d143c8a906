#include "platform/ErrorBox.h"

#include "platform/NativeBox.h"

#include <QMessageBox>

MessageBoxErrorBox::MessageBoxErrorBox(QString caption, QWidget *owner)
    : m_caption(std::move(caption)), m_owner(owner)
{}

void MessageBoxErrorBox::setOwner(QWidget *owner)
{
    m_owner = owner;
}

void MessageBoxErrorBox::show(const QString &text)
{
    if (showSystemErrorBox(m_caption, text, m_owner))
        return;
    QMessageBox box(QMessageBox::Critical, m_caption, text, QMessageBox::Ok, m_owner);
    // An owner that stays on top of other windows (the splash) would otherwise cover its own
    // box under a window manager that honours the hint: the box joins it in that layer.
    if (m_owner && (m_owner->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
