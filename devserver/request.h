#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <nlohmann/json.hpp>

#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace tolvane::devserver {

/// One HTTP request as a route handler sees it.
struct Request {
    QString method;                               ///< upper case: "GET", "POST", ...
    QString path;                                 ///< decoded: "/farm/get/flocks/12"
    QStringList segments;                         ///< decoded path segments: {"farm", "get", "flocks", "12"}
    QHash<QString, QString> params;               ///< path parameters by name, set by the router
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; ///< as received
    QByteArray body;                              ///< raw
    /// The body parsed as JSON: set when the body is declared JSON, or is undeclared and well-formed JSON.
    nlohmann::json json = nlohmann::json(nlohmann::json::value_t::discarded);

    bool hasJson() const { return !json.is_discarded(); }
    /// The first header of that name, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    QString param(const QString &name) const { return params.value(name); }
    /// The path parameter as a whole number; nullopt when absent or not one.
    std::optional<qint64> intParam(const QString &name) const;
    /// A query value, fully decoded; empty when absent.
    QString queryValue(const QString &name) const;

    /// Splits an encoded path into decoded segments; an encoded "/" stays inside its segment.
    static QStringList splitPath(const QString &encodedPath);
    /// The path of a request target as it came over the wire, still percent-encoded.
    static QString wirePath(const QUrl &target);
    /// Builds the request from what Qt HttpServer parsed. Returns nullopt, with `error` set, when the body is
    /// declared JSON and is not.
    static std::optional<Request> from(const QHttpServerRequest &raw, QString *error);
};

} // namespace tolvane::devserver
