/*
 * Generates the public decoders of an entity, so that a decoder file supplies only its message
 * table. Each generated function first passes the payload through decodeBinaryPayload, then hands
 * the message bytes to the shared list or item routine, which is instantiated for that table.
 */
#pragma once

// For the decoder files only: defines the list and item decoder of one entity from its message table.

#include "wire/entitydecoders.h"
#include "wire/fieldtable.h"

// Spec is a template argument, so the table must be a constexpr object. Expand this inside
// tolvane::wire, where the unqualified names resolve. The item decoder takes a Payload, so an
// entity declared with another ItemInput, such as FarmWidgetInsight, does not fit.
#define TOLVANE_WIRE_DEFINE_DECODERS(Name, Companion, Spec)                                                 \
    std::vector<db::Companion> decode##Name##List(const Payload &payload)                                   \
    {                                                                                                       \
        return detail::decodeList<Spec>(decodeBinaryPayload(payload));                                     \
    }                                                                                                       \
    std::vector<db::Companion> decode##Name##ListSkipping(const Payload &payload, SkippedRecords &skipped)  \
    {                                                                                                       \
        return detail::decodeList<Spec>(decodeBinaryPayload(payload), &skipped);                            \
    }                                                                                                       \
    db::Companion decode##Name(const Payload &payload)                                                      \
    {                                                                                                       \
        detail::Scratch scratch;                                                                            \
        return detail::decodeItem<Spec>(decodeBinaryPayload(payload), scratch);                             \
    }
