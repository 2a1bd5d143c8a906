#include "platform/MemoryBound.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace {

constexpr qint64 Unknown = std::numeric_limits<qint64>::max();

// The small text files of /proc and /sys; QFile reads them as the kernel writes them.
QByteArray contentOf(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after "name:" in a /proc text of such lines, times unit; Unknown when it is missing.
qint64 fieldOf(const QByteArray &text, const QByteArray &name, qint64 unit)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        const QByteArrayList words = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.first().toLongLong(&ok);
        return ok ? value * unit : Unknown;
    }
    return Unknown;
}

qint64 numberIn(const QByteArray &path)
{
    bool ok = false;
    const qint64 value = contentOf(path.constData()).trimmed().toLongLong(&ok);
    return ok ? value : Unknown;
}

// What the memory limit of the process's control group leaves (version 2, else version 1).
qint64 controlGroupLeft()
{
    QByteArray v2, v1;
    for (const QByteArray &line : contentOf("/proc/self/cgroup").split('\n')) {
        if (line.startsWith("0::"))
            v2 = line.mid(3);
        else if (line.contains(":memory:"))
            v1 = line.mid(line.indexOf(":memory:") + 8);
    }
    // The group's own folder, or the root of the mount where a container shows only its own.
    for (const QByteArray &group : {v2, QByteArray("/")}) {
        const QByteArray folder = "/sys/fs/cgroup" + (group == "/" ? QByteArray() : group);
        const qint64 most = numberIn(folder + "/memory.max");
        const qint64 used = numberIn(folder + "/memory.current");
        if (most != Unknown && used != Unknown)
            return std::max<qint64>(0, most - used);
    }
    for (const QByteArray &group : {v1, QByteArray("/")}) {
        const QByteArray folder =
            "/sys/fs/cgroup/memory" + (group == "/" ? QByteArray() : group);
        const qint64 most = numberIn(folder + "/memory.limit_in_bytes");
        const qint64 used = numberIn(folder + "/memory.usage_in_bytes");
        if (most != Unknown && used != Unknown)
            return std::max<qint64>(0, most - used);
    }
    return Unknown;
}

// What a resource limit leaves of it, given what the process uses of it now.
qint64 limitLeft(int resource, qint64 used)
{
    struct rlimit limit = {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used == Unknown)
        return Unknown;
    return std::max<qint64>(0, qint64(limit.rlim_cur) - used);
}

} // namespace

qint64 availableMemory()
{
    const QByteArray status = contentOf("/proc/self/status");
    const qint64 least =
        std::min({fieldOf(contentOf("/proc/meminfo"), "MemAvailable", 1024), controlGroupLeft(),
                  limitLeft(RLIMIT_AS, fieldOf(status, "VmSize", 1024)),
                  limitLeft(RLIMIT_DATA, fieldOf(status, "VmData", 1024))});
    return least == Unknown ? -1 : least;
}

ListTooLarge::ListTooLarge(const QByteArray &path, qint64 bound)
    : m_what(path + ": too large for the memory available: its rows would take more than " +
             QByteArray::number((bound + (1 << 20) - 1) >> 20) + " MiB")
{}
