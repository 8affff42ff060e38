#pragma once

// The sheet and dialogs of structure management's actions on one structure: what may be done with it (move or
// delete an existing one, remove a new one), why a structure housing animals cannot be deleted, the deletion's
// confirmation and the move's first step. Each only asks; the screen changes the draft.

#include "farmdesign/screens/createfarmservices.h"
#include "farmdesign/structuredraft.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tolvane::farmdesign {

enum class StructureAction { None, Move, Delete, Remove };

/// The sheet of one structure, 30 % of the window below its top: its kind, name and whether it exists, and
/// Move and Delete (existing) or Remove (new). None when it is closed or cancelled.
QCoro::Task<StructureAction> showStructureActionSheet(QWidget *context, CreateFarmServices services, StructureItem item);

/// What the refusal of a deletion leads to.
enum class CannotDeleteChoice { Ok, GoToFlockManagement };
/// The refusal to delete a structure where animals stand, with the way to flock management.
QCoro::Task<CannotDeleteChoice> showCannotDeleteDialog(QWidget *context, CreateFarmServices services, QString type,
                                                       QString name);

/// Asks before a structure and everything inside it is taken out of the draft: true for Delete.
QCoro::Task<bool> confirmStructureDeletion(QWidget *context, CreateFarmServices services, StructureItem item);

/// The move's first step, 20 % of the window below its top: true when the user goes on to pick a destination.
QCoro::Task<bool> showMoveStructureDialog(QWidget *context, CreateFarmServices services, StructureItem item);

/// The item's name, or "Unknown" in the language of `t`.
/// A structure's kind ("Building", "Section", "Coop") in the user's language, for the sentences that name it.
QString shownType(const QString &type, const locale::Translations &t);
QString shownName(const StructureItem &item, const locale::Translations &t);

} // namespace tolvane::farmdesign
