#pragma once

// The two forms of an item transfer's destination: a place of the farm ("Building:12") or a place outside it,
// with its address, receiver and contact in one text.

#include <QtCore/QString>

#include <optional>

namespace tolvane::farm {

/// An external destination's three parts.
struct ExternalDestination {
    QString address;
    QString receiver;
    QString contact;
    friend bool operator==(const ExternalDestination &, const ExternalDestination &) = default;
};

/// Whether a destination value is the external form ("external|address|receiver|contact").
bool isExternalDestination(const std::optional<QString> &value);
/// The parts of an external value; three empty texts for any other value.
ExternalDestination parseExternalDestination(const std::optional<QString> &value);
/// "external|" and the three parts, each trimmed with every "|" in it turned into a blank.
QString formatExternalDestination(const QString &address, const QString &receiver, const QString &contact);

} // namespace tolvane::farm
