#pragma once

#include <QtCore/QStringList>
#include <QtNetwork/QNetworkInformation>

namespace tolvane::runner::services {

/// The connection kinds the application expects ("wifi", "ethernet", "mobile", "other", "none") for what
/// QNetworkInformation reports; without a backend the answer is "other" (online).
QStringList connectivityKinds(QNetworkInformation::Reachability reachability,
                              QNetworkInformation::TransportMedium medium, bool hasBackend);

} // namespace tolvane::runner::services
