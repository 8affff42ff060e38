#pragma once

#include "net/outsideservices.h"

class QObject;

namespace tolvane::net { class HttpClient; }
namespace tolvane::app {

/// The outside services the maps ask and the HTTP client of their untokened requests.
struct OutsideAccess {
    const net::OutsideServices &outside;
    net::HttpClient &http;
};

/// Sets the outside services of the process; `owner` (the application's services) keeps them.
void setOutsideServices(QObject &owner, net::OutsideServices outside);
/// The outside services `owner` keeps: the public hosts when none were set.
OutsideAccess outsideAccess(QObject &owner);

} // namespace tolvane::app
