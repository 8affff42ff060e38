#pragma once

#include "guides/guidecatalogue.h"

#include <QtWidgets/QWidget>

#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::guides {

class GuideProgress;

/// A read-only summary of the whole guide: the overall figure and one pillar per category. Nothing can complete a
/// subtopic while it is shown, so it draws its figures once.
class GuideOverview final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideOverview)
public:
    GuideOverview(const std::vector<GuideCategory> &categories, const GuideProgress &progress,
                  const locale::Translations &t, int screenHeight,
                  QWidget *parent = nullptr);
};

} // namespace tolvane::guides
