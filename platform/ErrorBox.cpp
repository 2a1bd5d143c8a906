#include "ErrorBox.h"

#include <QMessageBox>

void MessageBoxErrorBox::show(const QString &text)
{
    QMessageBox::critical(m_parent, m_caption, text, QMessageBox::Ok);
}

QString exceptionMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("Out of memory");
    return QString::fromLocal8Bit(e.what());
}
