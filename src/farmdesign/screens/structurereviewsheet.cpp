/*
 * Builds the page that shows a change map before it is sent and answers whether the user wants it
 * applied. The constructor does nearly all the work in one pass: it pulls the deletion, move and
 * creation lists out of the JSON, fixes the three counts, then lays out a summary card, up to
 * three groups of rows and the two buttons. Malformed or missing parts of the map count as empty
 * lists or unknown texts. The JSON is read only while building, and later only the counts and
 * buttons are used. Back, Cancel and Apply all end in the same function, which hands the answer to
 * the navigator.
 */
#include "farmdesign/screens/structurereviewsheet.h"

#include "engine/widgets/directedtext.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/translations.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// A field that is absent, null or not a string, or an item that is not an object, shows the
// translated word for unknown. An empty string is a valid value and stays empty.
QString textIn(const json &item, const char *field, const locale::Translations &t)
{
    const auto it = item.is_object() ? item.find(field) : item.end();
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : t.translate(u"common.unknown"_s);
}

/// The icon of a kind text: the structure kinds' own (also in the plural of the created lists), else a
/// generic structure icon.
std::pair<QString, QColor> kindLook(const QString &kindText)
{
    // Deletions and moves carry singular kinds such as "Coop", while the created group passes list
    // names such as "Coops". Lowercasing and cutting one final s brings both to "coop".
    QString kind = kindText.toLower();
    if (kind.endsWith(u's'))
        kind.chop(1);
    if (kind == u"building"_s)
        return {BuildingIcon, BuildingColour};
    if (kind == u"section"_s)
        return {SectionIcon, SectionColour};
    if (kind == u"coop"_s)
        return {CoopIcon, CoopColour};
    return {u"category"_s, look::Grey};
}

// The destination line appears only for a text that is not empty, so deletions and creations pass
// an empty string to get a row of just name and kind.
QWidget *changeRow(const QString &name, const QString &kind, const QString &destination, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"ReviewRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    const auto [icon, colour] = kindLook(kind);
    layout->addWidget(tintedIconBox(icon, 18, colour, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel *title = look::textLabel(name, look::font(10.5, QFont::Bold), look::OnSurface, row);
    title->setObjectName(u"reviewRowName"_s);
    texts->addWidget(title);
    texts->addWidget(look::textLabel(kind, look::textFont(look::TextStyle::Caption), look::Muted, row));
    if (!destination.isEmpty())
        texts->addWidget(look::textLabel(look::forwardArrow() + u' ' + destination, look::textFont(look::TextStyle::Caption), look::Blue, row));
    layout->addLayout(texts, 1);
    return row;
}

QWidget *counter(const QString &icon, const QColor &colour, int value, const QString &label, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(designIcon(icon, 22, colour, box), 0, Qt::AlignCenter);
    QLabel *number = look::textLabel(QString::number(value), look::font(15, QFont::Bold), colour, box);
    number->setObjectName(u"reviewCount"_s);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    QLabel *caption = look::textLabel(label, look::textFont(look::TextStyle::Caption), look::Muted, box);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return box;
}

/// A card with a title and the rows `add` makes; rows beyond the limit are counted in one line.
QFrame *group(const QString &objectName, const QString &title, const QColor &colour, QWidget *parent)
{
    QFrame *card = designCard(objectName, parent);
    // Only the heading is added here; the rows come later. The layout must stay a QVBoxLayout,
    // because startGroup casts card->layout() to that type and addRow appends through the result.
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    QLabel *heading = look::textLabel(title, look::font(11, QFont::Bold), colour, card);
    heading->setObjectName(u"reviewGroupTitle"_s);
    column->addWidget(heading);
    return card;
}

} // namespace

// The map is not kept, so a change recorded after this point does not reach an open page. The
// translations are not kept either: the texts are fixed once built.
StructureChangesReviewSheet::StructureChangesReviewSheet(std::shared_ptr<const locale::Translations> translations,
                                                         const json &changes, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"StructureChangesReviewSheet"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#StructureChangesReviewSheet { background: %1; }"_s.arg(look::Background.name()));
    const locale::Translations &t = *translations;
    const json none = json::array();
    // Returns a reference to avoid copying long lists, which is why the empty fallback is a named
    // local declared outside the lambda: it has to live as long as the references taken below.
    const auto listOf = [&](const json &parent, const char *field) -> const json & {
        const auto it = parent.is_object() ? parent.find(field) : parent.end();
        return it != parent.end() && it->is_array() ? *it : none;
    };
    const json &deletions = listOf(changes, "itemsToDelete");
    const json &moves = listOf(changes, "itemsToMove");
    const json noItems = json::object();
    // The contains check has to come first, since operator[] on a const json must not be given a
    // key that is absent.
    const auto created = changes.is_object() && changes.contains("newItems") ? changes["newItems"] : noItems;
    static const char *const kinds[] = {"buildings", "sections", "coops"};
    int createdCount = 0;
    // Counts the flat lists only. A new building with one new section holding two new coops
    // appears as 1 building, 1 section and 2 coops, so it adds 4; the copies nested inside the
    // building's own entry are not counted again.
    for (const char *kind : kinds)
        createdCount += int(listOf(created, kind).size());
    // The order is delete, move, create, and the counters below read it by index. The sizes are
    // those of the whole lists, so the row limit does not lower them.
    m_counts = {int(deletions.size()), int(moves.size()), createdCount};

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 12, 4);
    QPushButton *back = appBarButton(u"arrow_back"_s, look::OnSurface, t.translate(u"common.back"_s), u"reviewBack"_s, this);
    // finish reads m_apply, which is created further down. That works because a click can only
    // arrive after the constructor has returned.
    connect(back, &QPushButton::clicked, this, [this] { finish(false); });
    bar->addWidget(back);
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    bar->addWidget(look::textLabel(t.translate(u"structural_management.review_changes"_s), titleFont, look::OnSurface, this), 1);
    outer->addLayout(bar);

    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    QFrame *summary = designCard(u"ReviewSummary"_s, content);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    summaryColumn->addWidget(look::textLabel(t.translate(u"structural_management.changes_summary"_s),
                                             look::font(12, QFont::Bold), look::OnSurface, summary));
    auto *counters = new QHBoxLayout;
    counters->addWidget(counter(u"delete"_s, look::Error, m_counts[0], t.translate(u"structural_management.to_delete"_s), summary), 1);
    counters->addWidget(counter(u"open_with"_s, look::Blue, m_counts[1], t.translate(u"structural_management.to_move"_s), summary), 1);
    counters->addWidget(counter(u"add_circle"_s, look::Green, m_counts[2], t.translate(u"structural_management.to_create"_s), summary), 1);
    summaryColumn->addLayout(counters);
    auto *divider = new QFrame(summary);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: %1;"_s.arg(look::Outline.name()));
    summaryColumn->addWidget(divider);
    QLabel *totalLine = look::textLabel(t.translate(u"structural_management.total_changes"_s) + u": "_s + QString::number(total()),
                                        look::font(11, QFont::Bold), look::OnSurface, summary);
    totalLine->setObjectName(u"reviewTotal"_s);
    summaryColumn->addWidget(totalLine);
    column->addWidget(summary);

    // Rows of one group, up to the limit, then a line counting the rest.
    int shownInGroup = 0;
    // These variables are shared by the three lambdas and describe the group being filled, so
    // groups must be built one after another: startGroup, then the addRow calls, then endGroup.
    int hiddenInGroup = 0;
    QVBoxLayout *rows = nullptr;
    // Resetting both counts here gives each group its own limit; without it, a long deletion list
    // would use up the rows of the moves.
    const auto startGroup = [&](QFrame *card) {
        rows = qobject_cast<QVBoxLayout *>(card->layout());
        shownInGroup = 0;
        hiddenInGroup = 0;
        column->addWidget(card);
    };
    // Past the limit no widget is made at all, which keeps a very long list cheap. With 250
    // deletions, 200 rows are built and hiddenInGroup ends at 50.
    const auto addRow = [&](QWidget *parentCard, const QString &name, const QString &kind, const QString &destination) {
        if (shownInGroup >= MaxRowsPerGroup) {
            ++hiddenInGroup;
            return;
        }
        ++shownInGroup;
        rows->addWidget(changeRow(name, kind, destination, parentCard));
    };
    // Runs after the last addRow, because only then is the hidden count final and the line lands
    // below the rows.
    const auto endGroup = [&](QWidget *card) {
        if (hiddenInGroup > 0)
            rows->addWidget(look::textLabel(t.translate(u"structural_management.more_items"_s,
                                                        {{u"count"_s, QString::number(hiddenInGroup)}}),
                                            look::textFont(look::TextStyle::Caption), look::Muted, card));
    };
    if (!deletions.empty()) {
        QFrame *card = group(u"ReviewDeletions"_s, t.translate(u"structural_management.items_to_delete"_s), look::Error, content);
        startGroup(card);
        for (const json &item : deletions)
            addRow(card, textIn(item, "name", t), textIn(item, "type", t), QString());
        endGroup(card);
    }
    if (!moves.empty()) {
        QFrame *card = group(u"ReviewMoves"_s, t.translate(u"structural_management.items_to_move"_s), look::Blue, content);
        startGroup(card);
        // A move without a destination name still gets its arrow line, reading unknown, because
        // textIn replaces the missing text.
        for (const json &item : moves)
            addRow(card, textIn(item, "name", t), textIn(item, "type", t), textIn(item, "destinationName", t));
        endGroup(card);
    }
    if (createdCount > 0) {
        QFrame *card = group(u"ReviewCreations"_s, t.translate(u"structural_management.items_to_create"_s), look::Green, content);
        startGroup(card);
        // The three kinds share one group and therefore one limit, filled in the order of the
        // array. With 150 buildings and 60 sections, all buildings and 50 sections are shown and
        // 10 items are counted as hidden.
        for (const char *kind : kinds) {
            QString kindText = QString::fromLatin1(kind);
            // Turns "buildings" into "Buildings" for display; kindLook copes with both the capital
            // and the plural.
            kindText[0] = kindText[0].toUpper();
            for (const json &item : listOf(created, kind))
                addRow(card, textIn(item, "name", t), kindText, QString());
        }
        endGroup(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of its cards being
    // spread out.
    column->addStretch(1);
    outer->addWidget(host, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 16);
    m_cancel = new QPushButton(t.translate(u"common.cancel"_s), this);
    m_cancel->setObjectName(u"reviewCancel"_s);
    m_cancel->setStyleSheet(look::outlinedButtonStyle(look::Muted));
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    m_apply = new QPushButton(look::icon(u"check"_s, 18, Qt::white), t.translate(u"structural_management.apply_changes"_s), this);
    m_apply->setObjectName(u"reviewApply"_s);
    m_apply->setStyleSheet(look::filledButtonStyle(look::Green));
    m_apply->setMinimumHeight(44);
    connect(m_apply, &QPushButton::clicked, this, [this] { finish(true); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_apply, 2);
    outer->addLayout(buttons);
}

void StructureChangesReviewSheet::finish(bool apply)
{
    // One answer only: the first tap closes the page, and a second one before it is gone changes nothing.
    if (!m_apply->isEnabled())
        return;
    // Both buttons are disabled before the navigator is called, since the enabled state of Apply
    // is what the check above tests. The back arrow stays enabled but goes through the same check.
    m_apply->setEnabled(false);
    m_cancel->setEnabled(false);
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this, apply);
}

} // namespace tolvane::farmdesign
