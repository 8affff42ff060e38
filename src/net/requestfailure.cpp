/*
 * Builds failures from given words or from a table key, keeping the message as UTF-8 bytes too,
 * because what() returns a pointer into them.
 */
#include "net/requestfailure.h"

#include "net/apierror.h"

namespace tolvane::net {

// m_what is made from m_message, so it must stay declared after it.
RequestFailure::RequestFailure(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(m_message.toUtf8())
{
}

RequestFailure RequestFailure::own(Kind kind, const QString &key, QList<std::pair<QString, QString>> params)
{
    RequestFailure failure(kind, ApiError::englishText(key, params));
    failure.m_textKey = key;
    failure.m_textParams = std::move(params);
    return failure;
}

} // namespace tolvane::net
