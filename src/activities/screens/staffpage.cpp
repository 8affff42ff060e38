// The staff page: who carries out the activity. It follows the farm data, so a member added or removed on another
// device shows up here at once.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"

#include "access/roles.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

// Shows one card per staff member and lets the user tick who takes part. Two kinds of change run
// on separate paths: a farm data signal calls rebuild(), which discards the body and makes it
// anew, while refresh() only repaints the ticks and the button from the wizard's answers. A tap on
// a card changes no widget itself; it edits the answers through the wizard's update(), and the
// tick is painted from them in refresh(). Both paths share m_ticks and m_next, which point into
// the current body and must be reset whenever that body is replaced.
class StaffPage final : public SchedulingPage {
public:
    explicit StaffPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"staffPage"_s);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The signal reports later changes only, so the constructor also calls rebuild() once for
        // the state as it stands now.
        connect(&wizard.services().farmData, &engine::StateHolderBase::stateChanged, this, [this] { rebuild(); });
        rebuild();
    }

    /// The ticks and the button follow the answers; the list itself only the farm data.
    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        for (auto &[id, tick] : m_ticks) {
            const bool chosen = std::find(answers.staffIds.begin(), answers.staffIds.end(), id) != answers.staffIds.end();
            setTick(tick, chosen);
        }
        // rebuild() leaves the button null while the data is loading and when the farm has no
        // staff.
        if (!m_next)
            return;
        // The count both picks the text form and fills the placeholder: with two ids chosen the
        // button shows the text for 2, with none it is hidden.
        const qsizetype count = qsizetype(answers.staffIds.size());
        m_next->setVisible(count > 0);
        // The singular is a text of its own: an appended "s" is English only.
        m_next->setText(locale::translateCount(wizard().translations(), u"buttons.continueWithStaff"_s, count,
                                               {{u"staffCount"_s, QString::number(count)}}));
    }

private:
    static void setTick(QLabel *tick, bool chosen)
    {
        tick->setProperty("chosen", chosen);
        tick->setText(engine::look::iconGlyph(chosen ? u"check_circle"_s : u"radio_button_unchecked"_s));
        tick->setStyleSheet(u"color: %1; background: transparent;"_s.arg(
            (chosen ? engine::look::Green : engine::look::Grey).name()));
    }

    void rebuild()
    {
        // deleteLater() keeps the old body until control is back in the event loop, so a widget in
        // it that is still handling an event is not destroyed under its own handler.
        if (m_body)
            m_body->deleteLater();
        // These pointers lead into the body just discarded. They are reset before the early
        // returns below, so that a refresh() during loading finds nothing stale.
        m_ticks.clear();
        m_next = nullptr;
        m_body = new QWidget;
        m_layout->addWidget(m_body);
        const locale::Translations &t = wizard().translations();
        // Held in a local so that what the pointer below refers to stays alive through the card
        // loop.
        const farm::FarmDataState state = wizard().services().farmData.state();
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
        if (!loaded) {
            auto *centre = new QVBoxLayout(m_body);
            centre->addWidget(progressRing(), 0, Qt::AlignCenter);
            return;
        }
        if (loaded->staff->empty()) {
            auto *centre = new QVBoxLayout(m_body);
            centre->addWidget(emptyView(u"group"_s, t.translate(u"messages.noStaffFound"_s),
                                        t.translate(u"messages.addStaffFirst"_s)));
            return;
        }
        QWidget *content = engine::look::scrollContent(m_body);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        column->addWidget(questionLabel(t.translate(u"questions.whoWillPerformTask"_s)));
        column->addWidget(instructionLabel(
            t.translate(u"instructions.selectStaffMembers"_s, {{u"activityType"_s, wizard().title().toLower()}})));
        for (const farm::StaffSummary &member : *loaded->staff)
            column->addWidget(staffCard(member, t));
        // Created without a text; the refresh() at the end of this method supplies the text and
        // the visibility.
        m_next = filledButton(QString(), engine::look::Primary);
        m_next->setObjectName(u"continueWithStaff"_s);
        ActivitySchedulingWizard *owner = &wizard();
        connect(m_next, &QPushButton::clicked, owner, [owner] { owner->goToNextStep(); });
        column->addSpacing(8);
        column->addWidget(m_next);
        column->addSpacing(50);
        column->addStretch(1);
        // Has to come last, since it works on the ticks and the button made above.
        refresh();
    }

    QWidget *staffCard(const farm::StaffSummary &member, const locale::Translations &t)
    {
        auto *card = new engine::TapFrame;
        card->setObjectName(u"staffCard"_s);
        card->setProperty("staffId", member.staffId);
        card->setStyleSheet(engine::look::cardStyle(u"staffCard"_s));
        card->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(roundIcon(staffRoleIcon(member.role), staffRoleColor(member.role), 40, 20));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(engine::look::textLabel(member.name, engine::look::font(14, QFont::Medium), engine::look::OnSurface));
        // The server's role names ("FarmManager") are shown by their texts.
        const QString role = member.role.isEmpty() ? t.translate(u"roles.staff"_s) : access::roleDisplayName(member.role, t);
        texts->addWidget(engine::look::textLabel(role, engine::look::font(12), engine::look::Muted));
        row->addLayout(texts, 1);
        QLabel *tick = engine::look::iconLabel(u"radio_button_unchecked"_s, 24, engine::look::Grey);
        tick->setObjectName(u"staffTick"_s);
        row->addWidget(tick);
        // refresh() finds the label by staff id, so this relies on one card per id.
        m_ticks[member.staffId] = tick;
        ActivitySchedulingWizard *owner = &wizard();
        // Copied because the member belongs to the state local in rebuild(), which is gone by the
        // time of a tap.
        const qint64 id = member.staffId;
        const QString name = member.name;
        connect(card, &engine::TapFrame::tapped, owner, [owner, id, name] {
            owner->update([id, name](ScheduleAnswers &answers) { toggleStaff(answers, id, name); });
        });
        return card;
    }

    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    std::map<qint64, QLabel *> m_ticks;
    QPushButton *m_next = nullptr;
};

} // namespace

SchedulingPage *makeStaffPage(ActivitySchedulingWizard &wizard)
{
    return new StaffPage(wizard);
}

} // namespace tolvane::activities
