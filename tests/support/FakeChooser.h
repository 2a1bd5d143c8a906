#pragma once

#include "platform/FileDialogs.h"

#include <QList>

// A file chooser that answers each showing at once with the next prepared answer, or a cancel
// when none is left, and remembers what it was asked.
class FakeChooser final : public FileChooser
{
public:
    void answer(const QList<QByteArray> &files) { m_answers.append(files); }
    void cancel() { m_answers.append(std::nullopt); }

    QList<FileRequest> requests;

    std::optional<QList<QByteArray>> choose(const FileRequest &request) override
    {
        requests.append(request);
        if (m_answers.isEmpty())
            return std::nullopt;
        return m_answers.takeFirst();
    }

private:
    QList<std::optional<QList<QByteArray>>> m_answers;
};
