/*
 * Tells by method name, in either case, whether repeating is harmless.
 */
#include "net/httpclient.h"

namespace tolvane::net {

bool HttpRequest::isIdempotent() const
{
    const QByteArray m = method.toUpper();
    return m != "POST" && m != "PATCH" && m != "PUT";
}

} // namespace tolvane::net
