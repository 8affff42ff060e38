#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace tolvane::net {

/// Request and reply headers: name -> value. Reply header names are lower case.
using Headers = QMap<QString, QString>;

/// What the HTTP client returns for one request that the server answered (any status).
struct Reply {
    int statusCode = 0;
    Headers headers; ///< names in lower case
    QByteArray body;

    /// The header's value (name compared without case), or an empty text when absent.
    QString header(const QString &name) const;
    /// The body decoded with the charset the content type names, UTF-8 when it names none or one we do not know.
    QString text() const;
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

} // namespace tolvane::net
