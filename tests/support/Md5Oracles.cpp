/*
 * Supplies MD5 digests from two outside sources: a fixed table of messages, and the md5sum program
 * run as a child process. md5sumDigests() works through runMd5sum(), which reports a failed run by
 * leaving the status at -1.
 */
#include "support/Md5Oracles.h"

#include <QProcess>
#include <QStandardPaths>

const QList<RfcMessage> &rfc1321Suite()
{
    static const QList<RfcMessage> suite = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"alphanumerics", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"eight times 1234567890",
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return suite;
}

Md5sumRun runMd5sum(const QStringList &arguments, const QString &folder, const QByteArray &input)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the messages md5sum prints untranslated, so that its output can be
    // compared as text.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("md5sum"), arguments);
    process.write(input);
    // Without this, an md5sum that reads standard input would never see its end and would run into
    // the two-minute limit below.
    process.closeWriteChannel();
    Md5sumRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArrayList md5sumDigests(const QStringList &files)
{
    if (files.isEmpty())
        return {};
    // After "--", a file name that begins with a dash is not read as an option.
    const Md5sumRun run = runMd5sum(QStringList{QStringLiteral("--")} + files);
    if (run.status != 0)
        return {};
    QByteArrayList digests;
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.isEmpty())
            digests << line.left(32);
    }
    // Callers match digests to files by position, so a different count gives an empty list.
    return digests.size() == files.size() ? digests : QByteArrayList();
}

bool md5sumInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("md5sum")).isEmpty();
}
