/*
 * Lays out a summary of the guide's progress entirely in the constructor and keeps none of its
 * arguments. GuideProgress turns the category list into GuideFigures, first for the whole list and
 * then category by category, and those figures feed the bars, counts and percentages. The fixed
 * wording comes from the translations through frameText, while category titles and descriptions
 * are shown as the categories hold them. The heading and the overall box stay above a scrolling
 * list of cards, so a long list does not push them out of view.
 */
#include "guides/screens/guideoverview.h"

#include "engine/widgets/look.h"
#include "guides/guideprogress.h"
#include "guides/screens/guidewidgets.h"
#include "locale/numberforms.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


} // namespace

GuideOverview::GuideOverview(const std::vector<GuideCategory> &categories, const GuideProgress &progress,
                             const locale::Translations &t, int screenHeight, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"GuideOverview"_s);
    // The cap is four fifths of the height passed in, cut to whole pixels: 900 gives 720. The card
    // list has to scroll within what the heading and the box leave of it.
    setMaximumHeight(int(screenHeight * 0.8));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(guideIconLabel({u"school"_s}, 28, GuideTeal, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(look::textLabel(frameText(t, u"overviewTitle"_s), guidePixelFont(20, QFont::Bold), GuideTeal, this));
    titles->addWidget(look::textLabel(frameText(t, u"overviewSubtitle"_s), guidePixelFont(13), look::Muted, this));
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    const GuideFigures overall = progress.overall(categories);
    auto *box = new QWidget(this);
    box->setObjectName(u"overallBox"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The #overallBox selector ties the gradient to this widget's object name, so the labels and
    // the bar inside do not take it on. HexArgb writes the alpha of the colours into the sheet,
    // which a plain name() would leave out.
    box->setStyleSheet(u"#overallBox { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                       " border-radius:12px; }"_s.arg(tint(GuideTeal, 0.25).name(QColor::HexArgb),
                                                      tint(GuideTeal, 0.1).name(QColor::HexArgb)));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(16, 16, 16, 16);
    boxColumn->setSpacing(8);
    boxColumn->addWidget(look::textLabel(frameText(t, u"overallProgress"_s), guidePixelFont(16, QFont::Bold), QColor(0x80, 0xcb, 0xc4), box));
    auto *bar = new GuideProgressBar(GuideTeal, tint(Qt::white, 0.5), box);
    bar->setObjectName(u"overallBar"_s);
    bar->setFraction(overall.fraction());
    boxColumn->addWidget(bar);
    auto *line = look::textLabel(frameText(t, u"overallLine"_s,
                                           {{u"completed"_s, locale::integerText(overall.completed)},
                                            {u"total"_s, locale::integerText(overall.total)},
                                            {u"percent"_s, percentText(overall.percent(), t)}}),
                                 guidePixelFont(13), look::OnSurface, box);
    line->setObjectName(u"overallLine"_s);
    boxColumn->addWidget(line);
    column->addWidget(box);

    column->addWidget(look::textLabel(frameText(t, u"learningPillars"_s), guidePixelFont(16, QFont::DemiBold), QColor(0xe0, 0xe0, 0xe0), this));

    // The column holds the host, while the cards go into the content widget that scrollContent
    // returns for it. The stretch of 1 given to the host below hands it the height left over by
    // the heading and the box.
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    int index = 0;
    for (const GuideCategory &category : categories) {
        const QColor colour = categoryColour(category);
        const GuideFigures figures = progress.of(category);
        auto *card = new QWidget(content);
        // The running number keeps the names distinct, starting at pillar_0. The name has to be
        // set before the style sheet, whose selector is built from objectName().
        card->setObjectName(u"pillar_%1"_s.arg(index++));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(u"#%1 { background:%2; border-radius:12px; }"_s.arg(card->objectName(), look::Card.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(iconTile(category.icon, 22, 40, colour, tint(colour, 0.1), 8, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(look::textLabel(category.title, guidePixelFont(15, QFont::DemiBold), QColor(0xe0, 0xe0, 0xe0), card));
        auto *description = look::textLabel(category.description, guidePixelFont(12), look::Muted, card);
        // Limits the description to two lines of its own font plus 2 pixels: a line spacing of 15
        // allows 32. Longer text is cut off rather than making the card taller.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(description);
        auto *pillarBar = new GuideProgressBar(colour, QColor(0x42, 0x42, 0x42), card);
        pillarBar->setFraction(figures.fraction());
        texts->addWidget(pillarBar);
        auto *count = look::textLabel(frameText(t, u"pillarCount"_s,
                                                {{u"completed"_s, locale::integerText(figures.completed)},
                                                 {u"total"_s, locale::integerText(figures.total)}}),
                                      guidePixelFont(12), look::Muted, card);
        count->setObjectName(u"pillarCount"_s);
        texts->addWidget(count);
        row->addLayout(texts, 1);
        auto *percent = look::textLabel(percentText(figures.percent(), t), guidePixelFont(16, QFont::Bold), colour, card);
        percent->setObjectName(u"pillarPercent"_s);
        // Keeps the percentage on one line, as the text column beside it claims the spare width of
        // the row.
        percent->setWordWrap(false);
        row->addWidget(percent, 0, Qt::AlignVCenter);
        list->addWidget(card);
    }
    // Takes up spare height, so a short list stays at the top instead of spreading its cards over
    // the whole area.
    list->addStretch(1);
    column->addWidget(host, 1);
}

} // namespace tolvane::guides
