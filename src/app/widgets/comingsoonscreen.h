#pragma once

#include "engine/timings.h"

#include <QtCore/QStringList>

#include <array>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QAbstractAnimation;

namespace tolvane::locale { class Translations; }
namespace tolvane::app {


struct ComingSoonTimings {
    /// The floating emoji drift from −3 to 3 px in this long, and back.
    engine::Duration floatLeg{std::chrono::seconds(4)};
    /// The badge pulses from 0.9 to 1.1 in this long, and back.
    engine::Duration pulseLeg{std::chrono::seconds(2)};
};

/// What a coming-soon topic shows: "jobs", "marketplace", "channels" or, for any other topic, the generic one.
struct ComingSoonTopic {
    /// The key segment: "jobs", "marketplace", "channels" or "default".
    QString segment;
    /// The six floating emoji, slot by slot.
    QStringList emoji;
};
/// The topic is compared after lower-casing.
ComingSoonTopic comingSoonTopic(const QString &topic);

/// A translated text of the screen and its English default (shown only when the lookup itself fails).
struct ComingSoonText {
    QString key;
    QString english;
};

/// Everything a coming-soon screen shows besides its icon and colour.
struct ComingSoonContent {
    /// The topic's key segment ("jobs", "feed", "default").
    QString segment;
    QStringList emoji;
    ComingSoonText headerTitle;
    ComingSoonText title;
    ComingSoonText subtitle;
    ComingSoonText description;
    ComingSoonText featuresTitle;
    std::array<ComingSoonText, 3> features;
    ComingSoonText developmentStatus;
    ComingSoonText releaseMessage;
    ComingSoonText gotIt;
};
/// The content of the shell's topics ("jobs", "marketplace", "channels", any other the generic one), under
/// "comingSoon.".
ComingSoonContent comingSoonContent(const QString &topic);

/// The text of `key`, or `fallback` only when translating fails with an error (a missing key shows itself).
QString translateOrDefault(const locale::Translations &t, const QString &key, const QString &fallback);

/// Announces a planned feature: a pulsing badge, the title, a description, three planned capabilities, the
/// development status and a "Got It" button that closes the sheet it is shown in; emoji float behind it.
class ComingSoonScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComingSoonScreen)
public:
    ComingSoonScreen(QString topic, QString icon, QColor accentColor, const locale::Translations &t,
                     ComingSoonTimings timings = {}, QWidget *parent = nullptr);
    ComingSoonScreen(QString topic, ComingSoonContent content, QString icon, QColor accentColor,
                     const locale::Translations &t, ComingSoonTimings timings = {}, QWidget *parent = nullptr);
    ~ComingSoonScreen() override;

    const QString &topic() const { return m_topic; }
    double floatValue() const { return m_float; }
    double pulseValue() const { return m_pulse; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractAnimation *backAndForth(double from, double to, engine::Duration leg, double *target);

    QString m_topic;
    ComingSoonContent m_content;
    QColor m_accent;
    double m_float = -3;
    double m_pulse = 0.9;
    QList<QAbstractAnimation *> m_animations;
    QWidget *m_badge = nullptr;
};

/// The shared coming-soon sheet over the navigator of `context`: a header with the icon in a circle tinted
/// with `colour`, "comingSoon.header.title" and a close button, over the ComingSoonScreen of `feature`.
/// Completes when the sheet closes; nothing happens when `context` has no navigator.
QCoro::Task<> showComingSoonSheet(QWidget *context, QColor colour, QString feature, QString icon,
                                  std::shared_ptr<const locale::Translations> translations);
/// The same sheet with the given content (the analytics topics bring their own texts).
QCoro::Task<> showComingSoonSheet(QWidget *context, QColor colour, QString feature, ComingSoonContent content,
                                  QString icon, std::shared_ptr<const locale::Translations> translations);

} // namespace tolvane::app
