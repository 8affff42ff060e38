/*
 * Parses an outside base address strictly and refuses unsuitable ones with a message.
 */
#include "engine/outsidebase.h"

using namespace Qt::StringLiterals;

namespace tolvane::engine {

std::optional<QUrl> parseOutsideBase(const QString &value, QString *error)
{
    const QUrl url(value, QUrl::StrictMode);
    // A bare trailing ? or # already counts as query or fragment.
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
        if (error)
            *error = u"Expected an address like https://host:port/path, got \"%1\""_s.arg(value);
        return std::nullopt;
    }
    return url;
}

} // namespace tolvane::engine
