/*
 * Builds one button per entry of `analyticsTopics()`, in that order, and keeps the buttons in a
 * list for lookup by key. A button's look comes wholly from its topic's colour, icon and label
 * key. A click passes the topic to the context's `openTopic` callback, so this widget knows
 * nothing of the screen that opens.
 */
#include "dashboard/screens/analyticsheader.h"

#include "dashboard/cards/analyticstopics.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

AnalyticsDashboardHeader::AnalyticsDashboardHeader(ui::DashboardContextPtr context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"AnalyticsDashboardHeader"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    const locale::Translations &t = *m_context->translations;
    for (const AnalyticsTopic &topic : analyticsTopics()) {
        const QColor colour = QColor::fromRgba(topic.colour);
        auto *chip = new QToolButton(this);
        chip->setObjectName(u"topic_"_s + topic.key);
        chip->setText(t.translate(topic.labelKey));
        chip->setIcon(look::icon(topic.icon, 24, colour));
        chip->setIconSize(QSize(24, 24));
        chip->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setMinimumHeight(64);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(look::font(10, QFont::Medium));
        // Both shades are the topic's colour with its alpha replaced: 0.12 is about 31 of 255.
        // `HexArgb` writes the alpha first, as style sheets read it; a plain name would drop it.
        QColor tint = colour;
        tint.setAlphaF(0.12);
        QColor border = colour;
        border.setAlphaF(0.35);
        chip->setStyleSheet(u"QToolButton { background:%1; border:1px solid %2; border-radius:12px; color:%3;"
                            " padding:6px 4px; } QToolButton:pressed { background:%2; }"_s.arg(
                                tint.name(QColor::HexArgb), border.name(QColor::HexArgb), look::OnSurface.name()));
        // The topic is captured by copy, so a later click does not depend on the loop's reference.
        connect(chip, &QToolButton::clicked, this, [this, topic] {
            if (m_context->openTopic)
                m_context->openTopic(this, topic);
        });
        row->addWidget(chip, 1);
        m_chips.append(chip);
    }
}

QToolButton *AnalyticsDashboardHeader::chip(const QString &key) const
{
    // Matches the "topic_" prefix set in the constructor; change both together.
    for (QToolButton *chip : m_chips) {
        if (chip->objectName() == u"topic_"_s + key)
            return chip;
    }
    return nullptr;
}

} // namespace tolvane::dashboard
