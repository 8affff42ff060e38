#include "net/requestfailure.h"

namespace tolvane::net {

RequestFailure::RequestFailure(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(m_message.toUtf8())
{
}

} // namespace tolvane::net
