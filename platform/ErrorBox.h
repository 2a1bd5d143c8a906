#pragma once

#include "platform/Exception.h"

#include <QPointer>
#include <QString>

#include <new>
#include <utility>

class QWidget;

// The standard error box: caption "Quorvid 3.4", error icon, OK button, the message and a ".".
class ErrorBox
{
public:
    virtual ~ErrorBox() = default;
    // text is shown as it stands; guarded() has already appended the "."
    virtual void show(const QString &text) = 0;
    // The window the box stands above and takes the focus from: the splash while the program
    // starts, the main window afterwards. A box that opens no window needs none.
    virtual void setOwner(QWidget *) {}
};

class MessageBoxErrorBox final : public ErrorBox
{
public:
    MessageBoxErrorBox(QString caption, QWidget *owner);
    void show(const QString &text) override;
    void setOwner(QWidget *owner) override;

private:
    QString m_caption;
    QPointer<QWidget> m_owner;
};

// The message of an escaping exception, as the error box shows it before the ".".
QString exceptionMessage(const std::exception &e);

// Runs a handler; an exception that escapes it goes to the error box and no further, since no
// exception may cross Qt's event loop.
template <typename Handler> void guarded(ErrorBox &box, Handler &&handler)
{
    QString message;
    try {
        std::forward<Handler>(handler)();
        return;
    } catch (const std::exception &e) {
        message = exceptionMessage(e);
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    box.show(message + QLatin1Char('.'));
}
