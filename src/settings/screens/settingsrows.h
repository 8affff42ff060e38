#pragma once

#include <QtCore/QString>
#include <QtWidgets/QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tolvane::engine { class TapFrame; }
namespace tolvane::settings {

/// A card with a header (icon, title, chevron) that shows or hides its rows when tapped; collapsed at first.
class SettingsSection final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSection)
public:
    SettingsSection(const QString &icon, const QString &title, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }
    engine::TapFrame *header() const { return m_header; }

    /// A row of title and subtitle with a trailing chevron, the whole row one tap target.
    engine::TapFrame *addTapRow(const QString &icon, const QString &title, const QString &subtitle);
    /// A row with a switch in place of the chevron.
    QCheckBox *addSwitchRow(const QString &icon, const QString &title, const QString &subtitle);
    /// A row with a drop-down; returns the row (to hide it) through `row` when asked.
    QComboBox *addChoiceRow(const QString &icon, const QString &title, QWidget **row = nullptr);

private:
    QWidget *rowFrame(const QString &icon, const QString &title, const QString &subtitle, QWidget *trailing,
                      QWidget *row);

    engine::TapFrame *m_header;
    QLabel *m_chevron;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    bool m_expanded = false;
};

} // namespace tolvane::settings
