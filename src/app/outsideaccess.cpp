/*
 * Keeps the outside services and their HTTP client in a child object hung on the owner, found
 * again by its name. Setting or asking creates that child on first use, and the owner deletes it
 * with its other children.
 */
#include "app/outsideaccess.h"

#include "net/networkhttpclient.h"

#include <QtCore/QObject>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

const QString kHolderName = u"outsideServicesHolder"_s;

/// Lives as long as its owner; its client uses the process's TLS settings (the "--ca-file" authority included).
class OutsideServicesHolder final : public QObject {
public:
    OutsideServicesHolder(QObject &owner, net::OutsideServices services) : QObject(&owner), outside(std::move(services))
    {
        setObjectName(kHolderName);
    }
    net::OutsideServices outside;
    net::NetworkHttpClient http;
};

OutsideServicesHolder *holderOf(QObject &owner)
{
    // The holder class declares no Q_OBJECT, so the name is what tells it from the owner's other
    // children; it must stay unique among them.
    return owner.findChild<OutsideServicesHolder *>(kHolderName, Qt::FindDirectChildrenOnly);
}

} // namespace

void setOutsideServices(QObject &owner, net::OutsideServices outside)
{
    // Assigned in place: references handed out earlier stay valid and see the new services.
    if (OutsideServicesHolder *holder = holderOf(owner))
        holder->outside = std::move(outside);
    else
        new OutsideServicesHolder(owner, std::move(outside));
}

OutsideAccess outsideAccess(QObject &owner)
{
    OutsideServicesHolder *holder = holderOf(owner);
    if (!holder)
        holder = new OutsideServicesHolder(owner, net::OutsideServices::publicHosts());
    // Both members refer into the holder, so the result must not outlive the owner.
    return OutsideAccess{holder->outside, holder->http};
}

} // namespace tolvane::app
