#pragma once

#include "engine/timings.h"
#include "guides/guidecatalogue.h"
#include "guides/guidemarkup.h"
#include "locale/translations.h"

#include <QtGui/QColor>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace tolvane::access { class AccessController; }
namespace tolvane::settings { class PreferencesStore; }
namespace tolvane::guides {

struct GuideTimings {
    /// A page of the reader sliding to the next or previous one.
    engine::Duration pageSlide{std::chrono::milliseconds(300)};
    /// From "Complete" to the reader closing.
    engine::Duration closeDelay{std::chrono::milliseconds(500)};
    engine::Duration completedSnack{std::chrono::seconds(2)};
};

/// What the guide screens work with; the shell fills it in.
struct GuideServices {
    access::AccessController &access;
    std::shared_ptr<const locale::Translations> translations;
    settings::PreferencesStore &preferences;
    /// The signed-in user, whose reading progress the guide shows and keeps.
    QString userId;
    /// Opens the farm creation wizard over `context` (the one action that leads into the app).
    std::function<void(QWidget *context)> createFarm;
    /// The screen a "Try It Now" label names, opened over `context`; empty for a label that names none.
    std::function<std::function<void()>(QWidget *context, const QString &label)> screenFor{};
    GuideTimings timings{};
};
using GuideServicesPtr = std::shared_ptr<const GuideServices>;

/// The guide's own teal and its darker shade.
inline const QColor GuideTeal{0x00, 0x96, 0x88};
inline const QColor GuideDarkTeal{0x00, 0x69, 0x5c};

/// Roboto at a size in pixels, as the guide's designs give their sizes.
QFont guidePixelFont(int pixels, QFont::Weight weight = QFont::Normal);
/// A round, flat button holding one icon (app bars and sheet headers).
QPushButton *guideIconButton(const GuideIcon &icon, const QString &name, int side, QWidget *parent);

QColor categoryColour(const GuideCategory &category);
/// "easy" green, "medium" orange, "hard" red, anything else grey (compared in lower case).
QColor difficultyColour(const QString &difficulty);
GuideIcon difficultyIcon(const QString &difficulty);
/// `colour` with `alpha` (0 to 1).
QColor tint(const QColor &colour, double alpha);

/// A label drawing one icon of the Material Icons font by its name, turned round in right-to-left layouts when
/// the icon says so.
QLabel *guideIconLabel(const GuideIcon &icon, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// The icon on a rounded square of `background`.
QWidget *iconTile(const GuideIcon &icon, int iconSize, int side, const QColor &colour, const QColor &background,
                  int radius, QWidget *parent = nullptr);

/// A thin rounded bar filled to a fraction.
class GuideProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideProgressBar)
public:
    GuideProgressBar(QColor fill, QColor track, QWidget *parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {120, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_track;
    double m_fraction = 0;
};

/// A label whose text is an article line with its bold runs; the text is ours, but it is escaped all the same.
QLabel *inlineBoldLabel(const QString &line, const QFont &font, const QColor &colour, QWidget *parent = nullptr);
/// The rich text of a line: escaped runs, bold ones in weight 700.
QString inlineBoldHtml(const QString &line);
/// The on-screen form of one article line; a heading is an empty widget (the reader shows it as the page title).
QWidget *renderGuideElement(const GuideElement &element, const QColor &accent, QWidget *parent = nullptr);

/// The guide's own words around its articles, from the tables' "tolvaneGuide.frame" section ("next",
/// "pageOf"); figures in `params` are written the language's way by the caller.
QString frameText(const locale::Translations &t, const QString &name, const locale::TranslationParams &params = {});
/// A share of the guide done, "45%", written the language's way.
QString percentText(int percent, const locale::Translations &t);
/// A subtopic's level ("easy", "medium", ...) in the chosen language; a level the tables do not name as it came.
QString difficultyText(const QString &difficulty, const locale::Translations &t);

/// A filled button with an icon and a label.
QPushButton *guideButton(const GuideIcon &icon, const QString &label, const QColor &background, QWidget *parent = nullptr);

} // namespace tolvane::guides
