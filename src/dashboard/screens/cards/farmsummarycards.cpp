#include "dashboard/screens/cards/farmsummarycards.h"

#include "dashboard/cards/farmsummary.h"
#include "engine/widgets/look.h"
#include "engine/startuptrace.h"
#include "locale/translations.h"

#include <QtGui/QColor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

/// The room between a figure and its change.
constexpr int FigureGap = 4;

/// `font` at `from` points, smaller down to `to` while `fits` says no; `to` when nothing fits.
QFont fittingFont(int from, int to, QFont::Weight weight, const std::function<bool(const QFont &)> &fits)
{
    for (int size = from; size > to; --size) {
        const QFont font = look::font(size, weight);
        if (fits(font))
            return font;
    }
    return look::font(to, weight);
}

/// The title at 9 points, smaller down to 7 when the card is narrow.
QFont titleFont(const QString &text, int width)
{
    return fittingFont(9, 7, QFont::Bold, [&](const QFont &f) { return QFontMetrics(f).horizontalAdvance(text) <= width; });
}

} // namespace

FarmSummaryCards::FarmSummaryCards(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestFarmDashboardData"_s, FarmHomeScreen, parent)
{
    setObjectName(u"FarmSummaryCards"_s);
    setFixedHeight(StripHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    for (int c = 0; c < 4; ++c) {
        auto *frame = new QFrame(this);
        frame->setObjectName(u"SummaryCard%1"_s.arg(c));
        frame->setStyleSheet(look::cardStyle(frame->objectName(), 10));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(8, 5, 8, 5);
        column->setSpacing(1);
        auto *header = new QHBoxLayout;
        header->setSpacing(4);
        CardLabels &labels = m_cards[c];
        labels.icon = new QLabel(frame);
        labels.icon->setFixedSize(14, 14);
        header->addWidget(labels.icon);
        labels.title = look::textLabel(QString(), look::font(9, QFont::Bold), look::OnSurface, frame);
        labels.title->setObjectName(u"summaryTitle"_s);
        labels.title->setWordWrap(false);
        labels.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        header->addWidget(labels.title, 1);
        column->addLayout(header);
        // Each row is its caption on a line of the card's whole width, then the figure with its change beside
        // it: a caption that shares its line with a figure has too little room in most languages.
        for (RowLabels &rowLabels : labels.rows) {
            rowLabels.label = look::textLabel(QString(), look::font(8), look::Grey, frame);
            rowLabels.label->setObjectName(u"summaryCaption"_s);
            rowLabels.label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            column->addWidget(rowLabels.label);
            auto *line = new QHBoxLayout;
            line->setSpacing(FigureGap);
            rowLabels.figure = look::textLabel(QString::fromUtf16(u"--"), look::font(9, QFont::Bold), look::OnSurface, frame);
            // At the card's start under its caption in either direction: a label aligns a left-to-right figure
            // ("$164") by the figure's own direction unless told the side outright.
            rowLabels.figure->setAlignment((frame->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                                           Qt::AlignVCenter);
            rowLabels.figure->setObjectName(u"summaryFigure"_s);
            rowLabels.figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(rowLabels.figure, 1);
            rowLabels.change = look::textLabel(QString(), look::font(8), look::Grey, frame);
            rowLabels.change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rowLabels.change->setObjectName(u"summaryChange"_s);
            line->addWidget(rowLabels.change);
            for (QLabel *text : {rowLabels.label, rowLabels.figure, rowLabels.change})
                text->setWordWrap(false);
            column->addLayout(line, 1);
        }
        row->addWidget(frame, 1);
    }
}

void FarmSummaryCards::resizeEvent(QResizeEvent *event)
{
    ui::DashboardCard::resizeEvent(event);
    render(); // the labels are cut to their new widths
}

QStringList FarmSummaryCards::watchedKeys() const
{
    return farmSummaryKeys();
}

void FarmSummaryCards::requestData()
{
    send(farmSummaryRequests(requestContext()));
}

void FarmSummaryCards::render()
{
    const locale::Translations &t = *context().translations;
    const std::array<SummaryCard, 4> cards =
        farmSummaryCards(context().farmData.state(), context().dashboard.state(), t);
    for (int c = 0; c < 4; ++c) {
        const SummaryCard &card = cards[c];
        CardLabels &labels = m_cards[c];
        if (m_icons[c] != card.icon) {
            m_icons[c] = card.icon;
            labels.icon->setPixmap(look::icon(card.icon, 12, look::Primary).pixmap(12, 12));
        }
        labels.title->setText(card.title);
        labels.title->setFont(titleFont(card.title, std::max(40, labels.title->width())));
        for (int r = 0; r < 2; ++r) {
            const SummaryRow &row = card.rows[r];
            RowLabels &rowLabels = labels.rows[r];
            const int width = std::max(20, rowLabels.label->width());
            const QString label = t.translate(row.labelKey);
            // The caption shrinks to 7 points before it is cut; the figure and its change shrink together so
            // that both stay whole.
            rowLabels.label->setFont(fittingFont(8, 7, QFont::Normal, [&](const QFont &f) {
                return QFontMetrics(f).horizontalAdvance(label) <= width;
            }));
            rowLabels.label->setText(QFontMetrics(rowLabels.label->font()).elidedText(label, Qt::ElideRight, width));
            rowLabels.label->setToolTip(label.toHtmlEscaped());
            const QFont figureFont = fittingFont(9, 7, QFont::Bold, [&](const QFont &f) {
                const QFont changeFont = look::font(f.pointSizeF() - 1);
                return QFontMetrics(f).horizontalAdvance(row.figure) +
                           (row.change.isEmpty() ? 0 : FigureGap + QFontMetrics(changeFont).horizontalAdvance(row.change)) <=
                       width;
            });
            rowLabels.figure->setFont(figureFont);
            rowLabels.change->setFont(look::font(figureFont.pointSizeF() - 1));
            rowLabels.figure->setText(row.figure);
            // A row whose key has a value shows its change beside the figure.
            if (!row.change.isEmpty())
                engine::startup::markAfterPaint(rowLabels.figure, "first dashboard figure painted");
            rowLabels.change->setText(row.change);
            rowLabels.change->setStyleSheet(u"color:%1; background:transparent;"_s.arg(QColor::fromRgba(row.changeColour).name()));
        }
    }
}

} // namespace tolvane::dashboard
