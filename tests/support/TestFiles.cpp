/*
 * Writes and reads fixture files and copies a grid's cells into lists; the QString overloads
 * encode the path and pass it to the QByteArray ones.
 */
#include "support/TestFiles.h"

#include "grid/CellStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>


QByteArray writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const QString name = QFile::decodeName(path);
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    // A short write counts as a failure too, and qFatal() ends the program, so a caller never goes
    // on with an incomplete fixture.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", path.constData());
    return path;
}

QByteArray writeFile(const QString &path, const QByteArray &bytes)
{
    return writeFile(QFile::encodeName(path), bytes);
}

QByteArray readFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

QByteArray readFile(const QString &path)
{
    return readFile(QFile::encodeName(path));
}

QList<QByteArrayList> gridRows(const CellStore &cells)
{
    QList<QByteArrayList> result;
    // Row 0 is the header row, so data begins at index 1 of the result.
    for (int row = 0; row < cells.RowCount(); ++row)
        result.append({cells.Cells(0, row), cells.Cells(1, row), cells.Cells(2, row)});
    return result;
}

