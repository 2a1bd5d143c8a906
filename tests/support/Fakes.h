#pragma once

#include "platform/Beeper.h"
#include "platform/ErrorBox.h"
#include "platform/Shell.h"
#include "platform/Sleeper.h"

#include <QStringList>

#include <functional>

// Records every message the error box would show, and the window it would stand above.
class RecordingErrorBox final : public ErrorBox
{
public:
    QStringList shown;
    std::function<void()> duringShow; // a probe that looks at the windows while the box is up
    void show(const QString &text) override
    {
        shown << text;
        if (duringShow)
            duringShow();
    }
    void setOwner(QWidget *owner) override { m_owner = owner; }
    QWidget *owner() const { return m_owner; }

private:
    QWidget *m_owner = nullptr;
};

class CountingBeeper final : public Beeper
{
public:
    int beeps = 0;
    void warningBeep() override { ++beeps; }
};

// Records each call as one line of text: "winHelp PATH COMMAND DATA" or
// "shellExecute OPERATION|FILE|PARAMETERS|DIRECTORY|SHOW".
class RecordingShell final : public Shell
{
public:
    QStringList calls;
    void winHelp(const QByteArray &path, unsigned command, quintptr data) override
    {
        calls << QStringLiteral("winHelp %1 %2 %3")
                     .arg(QString::fromLocal8Bit(path))
                     .arg(command)
                     .arg(data);
    }
    void shellExecute(const QByteArray &operation, const QByteArray &file,
                      const QByteArray &parameters, const QByteArray &directory,
                      int showCommand) override
    {
        calls << QStringLiteral("shellExecute %1|%2|%3|%4|%5")
                     .arg(QString::fromLocal8Bit(operation), QString::fromLocal8Bit(file),
                          QString::fromLocal8Bit(parameters), QString::fromLocal8Bit(directory))
                     .arg(showCommand);
    }
};

// Does not sleep; runs a probe instead, so a test can look at the windows during the wait.
class RecordingSleeper final : public Sleeper
{
public:
    QList<unsigned> sleeps;
    std::function<void()> duringSleep;
    void sleep(unsigned milliseconds) override
    {
        sleeps << milliseconds;
        if (duringSleep)
            duringSleep();
    }
};
