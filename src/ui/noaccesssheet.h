#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// A bottom sheet headed "noAccessWidget.title" holding the no-access panel of `featureCode` titled `title`, for
/// a tile or menu entry the user may not use; completes when it closes.
QCoro::Task<> showNoAccessSheet(QWidget *context, access::AccessController &access,
                                std::shared_ptr<const locale::Translations> translations, QString title,
                                qint64 featureCode);

} // namespace tolvane::ui
