#include "platform/FileDialogs.h"

QStringList qtNameFilters(const QString &filter)
{
    const QStringList fields = filter.split(QLatin1Char('|'));
    QStringList result;
    // Fields alternate between a description and its pattern; the trailing "|" leaves an
    // empty last field that closes the list.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString patterns = fields.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        if (patterns.isEmpty())
            continue;
        result << QStringLiteral("%1 (%2)").arg(fields.at(i), patterns);
    }
    return result;
}

bool TOpenDialog::Execute()
{
    Files.clear();
    const auto chosen = m_chooser.choose({FileRequest::Open, Filter, Title, FileName, Options});
    if (!chosen || chosen->isEmpty())
        return false;
    Files = *chosen;
    FileName = Files.first();
    return true;
}

bool TSaveDialog::Execute()
{
    const auto chosen = m_chooser.choose({FileRequest::Save, Filter, Title, FileName, Options});
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = chosen->first();
    return true;
}
