/*
 * Shows the message in a modal box, returning once it is closed.
 */
#include "platform/ErrorBox.h"

#include <QMessageBox>

void MessageBoxErrorBox::show(const QString &text)
{
    QMessageBox::critical(m_parent, m_caption, text, QMessageBox::Ok);
}
