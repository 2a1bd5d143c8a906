#pragma once

#include "platform/FileSystem.h"
#include "platform/FileDialogs.h"

#include <QList>

// A file chooser that answers each showing at once with the next prepared answer, or a cancel
// when none is left, and remembers what it was asked. Once refuseLikeDialog is set, an answer
// that the real dialog refuses (FileRequest::refuses) never comes back: the user then cancels.
class FakeChooser final : public FileChooser
{
public:
    void answer(const QList<QByteArray> &files) { m_answers.append(files); }
    void cancel() { m_answers.append(std::nullopt); }

    QList<FileRequest> requests;
    bool refuseLikeDialog = false;
    QList<QByteArray> refused;

    std::optional<QList<QByteArray>> choose(const FileRequest &request) override
    {
        requests.append(request);
        if (m_answers.isEmpty())
            return std::nullopt;
        const auto answer = m_answers.takeFirst();
        if (refuseLikeDialog && answer && !answer->isEmpty() && request.refuses(answer->first(), systemFileSystem())) {
            refused.append(answer->first());
            return std::nullopt;
        }
        return answer;
    }

private:
    QList<std::optional<QList<QByteArray>>> m_answers;
};
