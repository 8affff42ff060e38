#include "net/reply.h"

#include <QtCore/QStringDecoder>

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString Reply::header(const QString &name) const
{
    return headers.value(name.toLower());
}

QString Reply::text() const
{
    // The charset parameter of "type/subtype; charset=name". Without one the body is UTF-8: our server's JSON
    // always is, and reading it as Latin-1 would garble every name with an accent.
    QString charset;
    const QStringList parts = header(u"content-type"_s).split(u';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts.at(i).trimmed();
        if (parameter.startsWith(u"charset="_s, Qt::CaseInsensitive)) {
            charset = parameter.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace tolvane::net
