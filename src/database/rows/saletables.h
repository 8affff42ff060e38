/*
 * Declares the tables for produce sales and farm visits, each keyed by its own id and farm_id. The
 * day is a plain column in both, so a farm can have any number of sales or visits on one day.
 * Their times use different encodings: a packed sale_time cannot be compared with an arrival_time
 * or subtracted from one without unpacking it first. Sales carry a deleted_at stamp, which visits
 * lack, so a query that filters on it works for sales only.
 */
#pragma once

// Produce sales and farm visits. `sale_date` and `visit_date` are day numbers, `sale_time` a packed time,
// `arrival_time` and `departure_time` counts of seconds.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// Quantity, paid and total amounts are all NotNull, so the open amount of a sale can be computed
// without a null test. paid_amount also has a default of 0.0 for an insert that leaves it out: a
// sale with a total of 120.0 and no payment given has 120.0 - 0.0 = 120.0 open. The default does
// not make null acceptable, since the column remains NotNull. The produce type and payment status
// may be null, so an inner join on either drops such sales.
#define TOLVANE_PRODUCE_SALES(C)                                                                            \
    C(saleId, "sale_id", Integer, NotNull, Key, none)                                                       \
    C(saleDate, "sale_date", Integer, NotNull, NoKey, none)                                                 \
    C(saleTime, "sale_time", Integer, NotNull, NoKey, none)                                                 \
    C(produceTypeId, "produce_type_id", Integer, Nullable, NoKey, none)                                     \
    C(saleQuantity, "sale_quantity", Real, NotNull, NoKey, none)                                            \
    C(sellerStaffId, "seller_staff_id", Integer, NotNull, NoKey, none)                                      \
    C(paymentStatusId, "payment_status_id", Integer, Nullable, NoKey, none)                                 \
    C(paidAmount, "paid_amount", Real, NotNull, NoKey, defaultTo(0.0))                                      \
    C(totalAmount, "total_amount", Real, NotNull, NoKey, none)                                              \
    C(buyerName, "buyer_name", Text, Nullable, NoKey, none)                                                 \
    C(buyerContact, "buyer_contact", Text, Nullable, NoKey, none)                                           \
    C(transactionIds, "transaction_ids", Text, Nullable, NoKey, none)                                       \
    C(notes, "notes", Text, Nullable, NoKey, none)                                                          \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)                                              \
    C(deletedAt, "deleted_at", Integer, Nullable, NoKey, none)
// Sales and visits both use ImplicitRowid because their keys have two columns. A visit needs only
// its id, day and farm; arrival and departure may each be null, so its length can be computed only
// when both are set. An arrival of 32400 and a departure of 36000 give 3600 seconds, one hour.
TOLVANE_TABLE(ProduceSale, ProduceSalesCompanion, ProduceSalesTable, "produce_sales", TOLVANE_PRODUCE_SALES,
              ImplicitRowid)

#define TOLVANE_FARM_VISITS(C)                                                                              \
    C(visitId, "visit_id", Integer, NotNull, Key, none)                                                     \
    C(visitDate, "visit_date", Integer, NotNull, NoKey, none)                                               \
    C(visitorTypeId, "visitor_type_id", Integer, Nullable, NoKey, none)                                     \
    C(visitorName, "visitor_name", Text, Nullable, NoKey, none)                                             \
    C(visitorContact, "visitor_contact", Text, Nullable, NoKey, none)                                       \
    C(purpose, "purpose", Text, Nullable, NoKey, none)                                                      \
    C(scopeTypeId, "scope_type_id", Integer, Nullable, NoKey, none)                                         \
    C(scopeIds, "scope_ids", Text, Nullable, NoKey, none)                                                   \
    C(arrivalTime, "arrival_time", Integer, Nullable, NoKey, none)                                          \
    C(departureTime, "departure_time", Integer, Nullable, NoKey, none)                                      \
    C(authorizedBy, "authorized_by", Integer, Nullable, NoKey, none)                                        \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(FarmVisit, FarmVisitsCompanion, FarmVisitsTable, "farm_visits", TOLVANE_FARM_VISITS, ImplicitRowid)

} // namespace tolvane::db
