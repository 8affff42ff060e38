#include "engine/outsidebase.h"

using namespace Qt::StringLiterals;

namespace tolvane::engine {

std::optional<QUrl> parseOutsideBase(const QString &value, QString *error)
{
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
        if (error)
            *error = u"Expected an address like https://host:port/path, got \"%1\""_s.arg(value);
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> outsideBaseOption(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(u"--outside-base="_s))
            return parseOutsideBase(argument.mid(int(sizeof("--outside-base=")) - 1), nullptr);
        if (argument == u"--outside-base"_s && i + 1 < arguments.size())
            return parseOutsideBase(arguments.at(i + 1), nullptr);
    }
    return std::nullopt;
}

} // namespace tolvane::engine
