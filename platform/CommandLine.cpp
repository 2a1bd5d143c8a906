/*
 * Splits the arguments into a full byte list and a copy up to "--" for Qt; ownArguments() maps
 * what Qt left back to the full list, so call it after Qt has taken its options.
 */
#include "platform/CommandLine.h"

#include <algorithm>

ProgramArguments::ProgramArguments(int argc, char **argv) : m_arguments(systemArguments(argc, argv))
{
    m_qtArguments.push_back(QByteArray(argc > 0 ? argv[0] : ""));
    for (const QByteArray &argument : std::as_const(m_arguments)) {
        if (argument == "--")
            break;
        m_qtArguments.push_back(qtArgumentOf(argument));
    }
    // The non-const data() detaches each copy, so Qt's pointers never reach the bytes in
    // m_arguments.
    for (QByteArray &argument : m_qtArguments)
        m_qtArgv.push_back(argument.data());
    m_qtArgv.push_back(nullptr);
    m_qtArgc = int(m_qtArguments.size());
}

QList<QByteArray> ProgramArguments::ownArguments() const
{
    // Qt moves what it leaves to the front of qtArgv; each pointer tells which argument it was.
    QList<QByteArray> own;
    for (int i = 1; i < m_qtArgc; ++i) {
        const auto kept = std::find_if(m_qtArguments.begin(), m_qtArguments.end(),
                                       [&](const QByteArray &a) { return a.data() == m_qtArgv[i]; });
        // Index 0 is the program's name, hence the 1: for "-style x a.txt", a.txt is kept at 3 and
        // read from m_arguments at 2.
        if (kept != m_qtArguments.end() && kept != m_qtArguments.begin())
            own.append(m_arguments.at(kept - m_qtArguments.begin() - 1));
    }
    const qsizetype end = m_arguments.indexOf("--");
    if (end >= 0)
        own.append(m_arguments.mid(end));
    return own;
}
