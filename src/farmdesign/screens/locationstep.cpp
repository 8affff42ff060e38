/*
 * Shows a form for a farm's place, coordinates and time zone, and writes them into the design once
 * they pass the check. Every edit first goes into m_typed as raw text, so half-typed values are
 * kept apart from the design. Continue reads the fields again, shows a translated problem or
 * applies the location, and then moves on. The form is built behind the access gate, so its
 * widgets may not exist.
 */
#include "farmdesign/screens/locationstep.h"

#include "engine/widgets/look.h"
#include "farmdesign/locationentry.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/introsteps.h"
#include "locale/translations.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

// The members are set in the initialiser list because buildForm, called from the body, already
// reads the services, the design and the typed input.
FarmLocationStep::FarmLocationStep(const CreateFarmServices &services, FarmDesign &design,
                                   std::optional<LocationInput> &typed, std::function<void()> onNext,
                                   std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(services), m_design(design), m_typed(typed), m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack))
{
    setObjectName(u"FarmLocationStep"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(gatedStep(services, 102, u"privy.features.farmLocationDetailsSetup"_s,
                               u"privy.messages.farmLocationDetailsSetupDesc"_s, [this] { return buildForm(); }));
}

QWidget *FarmLocationStep::buildForm()
{
    const locale::Translations &t = *m_services.translations;
    // Text typed earlier wins over what the design holds, even if it would not pass the check. The
    // design's values fill the form when nothing has been typed yet.
    const LocationInput input = m_typed.value_or(locationInputOf(m_design));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    addStepHeading(column, t.translate(u"farmCreation.location.title"_s), t.translate(u"farmCreation.location.subtitle"_s), form);

    const auto field = [&](const QString &labelKey, const QString &hintKey, const QString &name, const QString &text) {
        column->addWidget(look::textLabel(t.translate(labelKey), look::textFont(look::TextStyle::Label), look::OnSurface, form));
        auto *edit = new QLineEdit(text, form);
        edit->setObjectName(name);
        edit->setPlaceholderText(t.translate(hintKey));
        edit->setMinimumHeight(40);
        edit->setMaxLength(200);
        column->addWidget(edit);
        // Connected after the starting text is set, so filling the form does not count as typing.
        // That order also matters because shownInput reads all three text fields, and the later
        // ones do not exist yet while the first is being built.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            m_problem->hide();
            m_typed = shownInput();
        });
        return edit;
    };
    // Created ahead of the fields because their handlers hide it, but added to the column further
    // down, so it appears below the time zone box.
    m_problem = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Red, form);
    m_problem->setObjectName(u"locationProblem"_s);
    m_problem->hide();
    m_place = field(u"farmCreation.location.place"_s, u"farmCreation.location.placeHint"_s, u"placeField"_s, input.place);
    auto *coordinates = new QHBoxLayout;
    column->addLayout(coordinates);
    {
        auto *latColumn = new QVBoxLayout;
        auto *lonColumn = new QVBoxLayout;
        coordinates->addLayout(latColumn, 1);
        coordinates->addLayout(lonColumn, 1);
        const auto coordinate = [&](QVBoxLayout *into, const QString &labelKey, const QString &name, const QString &text) {
            into->addWidget(look::textLabel(t.translate(labelKey), look::textFont(look::TextStyle::Label), look::OnSurface, form));
            auto *edit = new QLineEdit(text, form);
            edit->setObjectName(name);
            edit->setPlaceholderText(u"0.000000"_s);
            edit->setMinimumHeight(40);
            edit->setMaxLength(20);
            into->addWidget(edit);
            connect(edit, &QLineEdit::textChanged, this, [this] {
                m_problem->hide();
                m_typed = shownInput();
            });
            return edit;
        };
        m_latitude = coordinate(latColumn, u"farmCreation.location.latitude"_s, u"latitudeField"_s, input.latitude);
        m_longitude = coordinate(lonColumn, u"farmCreation.location.longitude"_s, u"longitudeField"_s, input.longitude);
    }
    column->addWidget(look::textLabel(t.translate(u"farmCreation.location.timezone"_s), look::textFont(look::TextStyle::Label),
                                      look::OnSurface, form));
    m_timezone = new QComboBox(form);
    m_timezone->setObjectName(u"timezoneBox"_s);
    m_timezone->setMinimumHeight(40);
    // The first row carries an empty string as its data and stands for no time zone.
    m_timezone->addItem(t.translate(u"farmCreation.location.noTimezone"_s), QString());
    for (const QString &zone : knownTimeZones())
        m_timezone->addItem(zone, zone);
    // findData gives -1 for a zone that is not in the list, and max(0, -1) = 0 then selects the
    // row for no time zone. The second known zone sits in row 2, because of that extra first row.
    m_timezone->setCurrentIndex(std::max(0, m_timezone->findData(input.timezone)));
    // Connected after the starting row is chosen, so this selection does not write to m_typed.
    connect(m_timezone, &QComboBox::currentIndexChanged, this, [this] { m_typed = shownInput(); });
    column->addWidget(m_timezone);
    column->addWidget(m_problem);
    column->addStretch(1);

    const StepButtons buttons = addStepButtons(column, t.translate(u"common.back"_s), t.translate(u"common.continue"_s),
                                               u"location"_s, form);
    m_continue = buttons.next;
    // Going back neither checks the input nor writes to the design.
    connect(buttons.back, &QPushButton::clicked, this, [this] { m_onBack(); });
    connect(m_continue, &QPushButton::clicked, this, &FarmLocationStep::onContinue);
    return form;
}

// Gives the texts exactly as shown, untrimmed and unchecked. The zone comes from the row's data,
// not its label, so the first row yields an empty string and not its translated caption.
LocationInput FarmLocationStep::shownInput() const
{
    return LocationInput{m_place->text(), m_latitude->text(), m_longitude->text(),
                         m_timezone ? m_timezone->currentData().toString() : QString()};
}

void FarmLocationStep::onContinue()
{
    // Without access the form was not built and there is nothing to read.
    if (!m_place)
        return;
    const LocationInput input = shownInput();
    // The result is a translation key, not a finished message; an empty one means the input may be
    // applied.
    const QString problem = locationProblem(input);
    if (!problem.isEmpty()) {
        m_problem->setText(m_services.translations->translate(problem));
        m_problem->show();
        return;
    }
    // The design is written before the callback, so whatever onNext opens finds the new location
    // in it. Input with a problem has already returned above and leaves the design as it was.
    applyLocation(m_design, input);
    m_onNext();
}

} // namespace tolvane::farmdesign
