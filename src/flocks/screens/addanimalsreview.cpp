/*
 * Builds the page that lists the batches about to be added and hands the decision back through two
 * callbacks. The constructor does nearly all the work: it sums the counts, then stacks a banner, a
 * scrolling middle with summary and batch cards, and a bar with cancel and apply. The rows are
 * read once and not kept, so a changed batch list needs a new sheet. Afterwards only the apply
 * button changes, through setApplying.
 */
#include "flocks/screens/addanimalsreview.h"

#include "engine/widgets/look.h"
#include "farm/farmsummaries.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

FlockChangesReviewSheet::FlockChangesReviewSheet(std::shared_ptr<const locale::Translations> translations, qint64 flockId,
                                                 std::optional<QString> flockName, std::vector<ReviewRow> rows,
                                                 std::function<void()> onApply, std::function<void()> onCancel,
                                                 QWidget *parent)
    : QWidget(parent), m_translations(std::move(translations))
{
    const locale::Translations &t = *m_translations;
    setObjectName(u"FlockChangesReviewSheet"_s);
    // A QWidget subclass paints a style sheet background only with this attribute; the id selector
    // below keeps that background off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#FlockChangesReviewSheet { background:%1; }"_s.arg(look::Background.name()));
    // Must run before the labels below print m_total. A row without a count stands for one animal:
    // counts of 12, none and 5 give 18.
    for (const ReviewRow &row : rows)
        m_total += row.count.value_or(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // onCancel is passed on without a move because the cancel button further down captures it as
    // well.
    layout->addWidget(widgets::banner(this, u"fact_check"_s, look::Blue, t.translate(u"flockManagement.review.title"_s),
                                      onCancel));
    // Summary and batch cards go into this host. Banner and button bar sit beside it in the outer
    // layout, so they stay in place while the middle scrolls.
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);

    QWidget *summary = widgets::card(content, u"ReviewSummary"_s);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    summaryColumn->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(widgets::tintedIcon(u"pets"_s, look::Green, 40, 22, summary));
    auto *titles = new QVBoxLayout;
    const QString title = farm::flockDisplayName(flockName, flockId, t);
    auto *flockTitle = look::textLabel(title, look::font(16, QFont::Bold), look::OnSurface, summary);
    flockTitle->setObjectName(u"ReviewFlockTitle"_s);
    titles->addWidget(flockTitle);
    titles->addWidget(look::textLabel(t.translate(u"flockManagement.review.changesSummary"_s), look::font(12),
                                      look::Muted, summary));
    titleRow->addLayout(titles, 1);
    summaryColumn->addLayout(titleRow);
    // Without rows this figure is left out, while the line of total changes below still appears,
    // with 0.
    if (!rows.empty()) {
        auto *figure = new QHBoxLayout;
        figure->addWidget(widgets::materialIconLabel(u"add_circle"_s, 20, look::Green, summary));
        auto *toAdd = look::textLabel(QString::number(m_total), look::font(20, QFont::Bold), look::Green, summary);
        toAdd->setObjectName(u"ReviewToAdd"_s);
        figure->addWidget(toAdd);
        figure->addWidget(look::textLabel(t.translate(u"flockManagement.review.toAdd"_s), look::font(13), look::Muted,
                                          summary),
                          1);
        summaryColumn->addLayout(figure);
    }
    auto *divider = new QFrame(summary);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color:#424242;"_s);
    summaryColumn->addWidget(divider);
    auto *changes = look::textLabel(t.translate(u"flockManagement.review.totalChanges"_s) + u": "_s
                                        + QString::number(m_total),
                                    look::font(13, QFont::Medium), look::OnSurface, summary);
    changes->setObjectName(u"ReviewTotalChanges"_s);
    summaryColumn->addWidget(changes);
    column->addWidget(summary);

    if (!rows.empty()) {
        auto *heading = new QHBoxLayout;
        heading->addWidget(widgets::materialIconLabel(u"playlist_add"_s, 20, look::Green, content));
        heading->addWidget(look::textLabel(t.translate(u"flockManagement.review.animalsToAdd"_s),
                                           look::font(15, QFont::Bold), look::OnSurface, content),
                           1);
        // This badge counts batches, not animals: batches of 12 and 5 show 2 here and 17 in the
        // summary.
        QLabel *count = widgets::badge(QString::number(rows.size()), look::Green, content);
        count->setObjectName(u"ReviewRowCount"_s);
        heading->addWidget(count);
        column->addLayout(heading);
        for (const ReviewRow &row : rows) {
            QWidget *line = widgets::card(content, u"ReviewRow"_s);
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(12, 8, 12, 8);
            lineRow->addWidget(widgets::tintedIcon(u"place"_s, look::Blue, 34, 18, line));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // An empty text is treated like an absent one: an empty tag with the name "Layers"
            // gives "Layers", and with neither the general batch title is used.
            const QString rowTitle = row.tag && !row.tag->isEmpty()    ? *row.tag
                                     : row.name && !row.name->isEmpty() ? *row.name
                                                                        : t.translate(u"flockManagement.review.batchAnimals"_s);
            texts->addWidget(look::textLabel(rowTitle, look::font(14, QFont::Medium), look::OnSurface, line));
            const QString place = row.scopeName.value_or(t.translate(u"scopeTypes.farm"_s));
            const qint64 n = row.count.value_or(1);
            const QString count = QString::number(n) + u' ' + locale::translateCount(t, u"units.animals"_s, n);
            // A single animal shows the place alone; 12 in "Barn" show the place with the count in
            // brackets. Both values go into one arg call, which replaces them in a single pass, so
            // a place name that contains "%2" stays as it is.
            auto *subtitle = look::textLabel(n < 2 ? place : u"%1 (%2)"_s.arg(place, count), look::font(12),
                                             look::Muted, line);
            subtitle->setObjectName(u"ReviewRowPlace"_s);
            texts->addWidget(subtitle);
            lineRow->addLayout(texts, 1);
            column->addWidget(line);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    layout->addWidget(host, 1);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 16);
    auto *cancel = new QPushButton(t.translate(u"common.cancel"_s), bar);
    cancel->setObjectName(u"ReviewCancel"_s);
    cancel->setStyleSheet(look::outlinedButtonStyle(look::Muted));
    // Calling an empty std::function throws, hence the test at the click. With this sheet as
    // context, the connection ends when the sheet is destroyed.
    connect(cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel)
            onCancel();
    });
    barRow->addWidget(cancel, 1);
    m_apply = new QPushButton(t.translate(u"flockManagement.review.applyChanges"_s), bar);
    m_apply->setObjectName(u"ReviewApply"_s);
    m_apply->setStyleSheet(look::filledButtonStyle(look::Green));
    connect(m_apply, &QPushButton::clicked, this, [onApply] {
        if (onApply)
            onApply();
    });
    // Against the stretch of 1 for cancel, apply gets about two thirds of the bar.
    barRow->addWidget(m_apply, 2);
    layout->addWidget(bar);
}

// Cancel is left enabled, so the page can be left while a change runs. m_apply exists once the
// constructor is done, which lets the caller set the state before the sheet is shown.
void FlockChangesReviewSheet::setApplying(bool applying)
{
    m_apply->setEnabled(!applying);
}

} // namespace tolvane::flocks
