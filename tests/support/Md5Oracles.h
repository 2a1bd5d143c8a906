#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

// Digests that no one here computed, to hold ours against: RFC 1321's test suite and md5sum.

// A message of RFC 1321's test suite and its digest, as 32 lower-case hexadecimal digits.
struct RfcMessage
{
    const char *name;
    QByteArray message;
    QByteArray digest;
};
// The suite's seven messages, in the RFC's order.
const QList<RfcMessage> &rfc1321Suite();

// One run of md5sum: its exit status (-1 when it did not run to its end) and what it printed.
struct Md5sumRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};
// md5sum with arguments, in folder (empty: the current one), in the C locale; input goes to its
// standard input, which is closed after it.
Md5sumRun runMd5sum(const QStringList &arguments, const QString &folder = {},
                    const QByteArray &input = {});

// md5sum's digests of files in their order, as lower-case hexadecimal; empty when md5sum failed.
QByteArrayList md5sumDigests(const QStringList &files);

// Whether md5sum is there to ask.
bool md5sumInstalled();
