// A drag source for the desktop tests, as a file manager is one: a small window that starts a
// drag when a mouse button goes down on it, offering a copy or a move (a move proposed, as a
// file manager proposes it between folders of one disk), and prints what the target made of it.
//
//     dragsource files PATH...   drags the files as a list of URIs (with their paths as text)
//     dragsource urls PATH...    drags the files as Qt's own URLs of them, which Qt hands to
//                                Windows as Explorer's list of files (CF_HDROP)
//     dragsource text TEXT       drags plain text
//
// Once shown it prints "ready X Y", the middle of its window on the screen; after the drop,
// "dropped copy", "dropped move", "dropped link" or "dropped ignore", and stays until ended.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

// A file URI of a path, each byte outside the unreserved characters escaped, so that any name
// reaches the target byte for byte.
QByteArray fileUri(const QByteArray &path)
{
    return "file://" + path.toPercentEncoding("/");
}

class Source final : public QWidget
{
public:
    explicit Source(QMimeData *(*make)(const QStringList &), QStringList items)
        : m_make(make), m_items(std::move(items))
    {
        setWindowTitle(QStringLiteral("drag source"));
        resize(160, 120);
        move(20, 20);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        drag->setMimeData(m_make(m_items));
        const Qt::DropAction action =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        const char *name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("dropped %s\n", name);
        std::fflush(stdout);
        // The target asks for the data once the drop has been made, as a file manager stays to
        // give it: the test ends this program when it has seen the result.
    }

private:
    QMimeData *(*m_make)(const QStringList &);
    QStringList m_items;
};

QMimeData *filesData(const QStringList &paths)
{
    QByteArray uris;
    QByteArray text;
    for (const QString &path : paths) {
        uris += fileUri(QFile::encodeName(path)) + "\r\n";
        text += QFile::encodeName(path) + '\n';
    }
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uris);
    data->setData(QStringLiteral("text/plain"), text);
    return data;
}

QMimeData *urlsData(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

QMimeData *textData(const QStringList &texts)
{
    auto *data = new QMimeData;
    data->setText(texts.join(QLatin1Char(' ')));
    return data;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    QMimeData *(*make)(const QStringList &) = mode == QLatin1String("files") ? filesData
                                              : mode == QLatin1String("urls")  ? urlsData
                                              : mode == QLatin1String("text")  ? textData
                                                                               : nullptr;
    if (arguments.size() < 2 || !make) {
        std::fprintf(stderr, "usage: dragsource files|urls PATH... | dragsource text TEXT\n");
        return 2;
    }
    Source source(make, arguments.mid(1));
    source.show();
    QTimer::singleShot(500, &source, [&source] {
        const QPoint middle = source.mapToGlobal(source.rect().center());
        std::printf("ready %d %d\n", middle.x(), middle.y());
        std::fflush(stdout);
    });
    return QApplication::exec();
}
