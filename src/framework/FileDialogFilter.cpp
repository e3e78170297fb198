/*
 * Turns a filter text of bar-separated pairs into the entries a Qt file dialog takes.
 */
#include "framework/FileDialogFilter.h"

#include "framework/TextCodec.h"

QStringList FileDialogFilters(const std::string& filter)
{
    const QStringList parts = FromCore(filter).split('|');
    QStringList filters;
    // Steps pair by pair; a last part without a partner is left out, so "A|*.a|" splits into three
    // parts and gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            continue;
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // Qt reads the patterns from the last parentheses of the entry.
        const qsizetype open = description.lastIndexOf('(');
        // A description that is nothing but parentheses (open is 0) stays whole, as cutting it
        // would leave no text.
        if (open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        filters << description + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
    }
    return filters;
}
