/*
 * Builds the collapsible cards of a settings screen and the rows inside them. The constructor sets
 * up a tappable header and a hidden container, and a tap runs toggle, which shows or hides the
 * container through setExpanded. The add methods create a row and its trailing control without
 * parents and pass both to rowFrame, which lays them out and appends the row to the container.
 * Nothing here listens to the rows: callers get the interactive widget back and connect to it
 * themselves.
 */
#include "settings/screens/settingsrows.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::settings {

namespace look = engine::look;

namespace {

// The radius of 11px is half the height of 22px, which rounds the indicator into a pill. The plain
// disabled rule follows the checked one and would grey out a checked switch too, so the last rule
// names both states and wins by being more specific.
QString switchStyle()
{
    return u"QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px; background: %1; }"
           " QCheckBox::indicator:checked { background: %2; }"
           " QCheckBox::indicator:disabled { background: #333333; }"
           " QCheckBox::indicator:checked:disabled { background: #1f4e73; }"_s.arg(engine::look::Outline.name(),
                                                                                 engine::look::Primary.name());
}

} // namespace

SettingsSection::SettingsSection(const QString &icon, const QString &title, QWidget *parent) : QFrame(parent)
{
    // The style sheet below selects by this name. QLabel is itself a QFrame, so a rule for plain
    // QFrame would also paint the labels inside the card.
    setObjectName(u"SettingsSection"_s);
    setStyleSheet(u"QFrame#SettingsSection { background: %1; border-radius: 14px; }"_s.arg(engine::look::Card.name()));

    m_header = new engine::TapFrame(this);
    m_header->setObjectName(u"SectionHeader"_s);
    m_header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(12);
    headerRow->addWidget(engine::look::iconLabel(icon, 22, engine::look::Primary, m_header));
    auto *titleLabel = engine::look::textLabel(title, engine::look::font(16, QFont::Bold), engine::look::OnSurface, m_header);
    titleLabel->setObjectName(u"SectionTitle"_s);
    // The stretch of 1 gives the title all the spare width and keeps the chevron at the right
    // edge.
    headerRow->addWidget(titleLabel, 1);
    m_chevron = engine::look::iconLabel(u"expand_more"_s, 24, engine::look::Muted, m_header);
    headerRow->addWidget(m_chevron);
    connect(m_header, &engine::TapFrame::tapped, this, &SettingsSection::toggle);

    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(8, 0, 8, 8);
    m_rowsLayout->setSpacing(2);
    // Must agree with m_expanded starting as false and with the "expand_more" glyph above, since
    // setExpanded is not called during construction.
    m_rows->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_rows);
}

// Flag, container and glyph change together here. Setting the value already in force just repeats
// the same result.
void SettingsSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_rows->setVisible(expanded);
    m_chevron->setText(engine::look::iconGlyph(expanded ? u"expand_less"_s : u"expand_more"_s));
}

// Expects a `row` that has no layout yet, because a widget accepts only one. Giving `row` and
// `trailing` their parents here also makes the section their owner, so they are deleted with it.
QWidget *SettingsSection::rowFrame(const QString &icon, const QString &title, const QString &subtitle,
                                   QWidget *trailing, QWidget *row)
{
    row->setParent(m_rows);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(12);
    line->addWidget(engine::look::iconLabel(icon, 20, engine::look::Muted, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = engine::look::textLabel(title, engine::look::font(14, QFont::Medium), engine::look::OnSurface, row);
    titleLabel->setObjectName(u"RowTitle"_s);
    texts->addWidget(titleLabel);
    // Tests for null, not for empty: addChoiceRow passes QString() and gets no label, while an
    // empty but non-null subtitle still adds one.
    if (!subtitle.isNull()) {
        auto *subtitleLabel = engine::look::textLabel(subtitle, engine::look::font(12), engine::look::Muted, row);
        subtitleLabel->setObjectName(u"RowSubtitle"_s);
        texts->addWidget(subtitleLabel);
    }
    line->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    m_rowsLayout->addWidget(row);
    return row;
}

engine::TapFrame *SettingsSection::addTapRow(const QString &icon, const QString &title, const QString &subtitle)
{
    auto *row = new engine::TapFrame;
    row->setObjectName(u"SettingsRow"_s);
    row->setCursor(Qt::PointingHandCursor);
    rowFrame(icon, title, subtitle, engine::look::iconLabel(u"chevron_right"_s, 22, engine::look::Muted), row);
    return row;
}

QCheckBox *SettingsSection::addSwitchRow(const QString &icon, const QString &title, const QString &subtitle)
{
    auto *toggle = new QCheckBox;
    toggle->setObjectName(u"SettingsSwitch"_s);
    toggle->setStyleSheet(switchStyle());
    // The check box has no text of its own, as the title is a separate label, so assistive tools
    // need the name set here.
    toggle->setAccessibleName(title);
    auto *row = new QWidget;
    row->setObjectName(u"SettingsRow"_s);
    rowFrame(icon, title, subtitle, toggle, row);
    return toggle;
}

QComboBox *SettingsSection::addChoiceRow(const QString &icon, const QString &title, QWidget **rowOut)
{
    auto *choice = new QComboBox;
    choice->setObjectName(u"SettingsChoice"_s);
    choice->setAccessibleName(title);
    choice->setMinimumWidth(130);
    auto *row = new QWidget;
    row->setObjectName(u"SettingsRow"_s);
    rowFrame(icon, title, QString(), choice, row);
    // The caller needs the row to hide the whole line; hiding the drop-down alone would leave its
    // icon and title standing.
    if (rowOut)
        *rowOut = row;
    return choice;
}

} // namespace tolvane::settings
