#pragma once

#include "overview/menufacts.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace tolvane::locale { class Translations; }
namespace tolvane::overview {

/// The label of an entry: its translation, or the English text of entries that have one.
QString menuEntryText(const locale::Translations &t, const QString &keyOrText, bool english);

/// An entry of a menu sheet: a tap anywhere on it (a release inside it) runs its action with the widget as
/// the context of what the action opens.
class MenuOption : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuOption)
public:
    using Action = std::function<void(QWidget *self)>;
    MenuItem item() const { return m_item; }
    void trigger();

protected:
    MenuOption(MenuItem item, Action action, QWidget *parent);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MenuItem m_item;
    Action m_action;
};

/// A tile of the main menu: a 50 by 50 icon box in the entry's colour over its label (two lines at most).
class MenuOptionTile final : public MenuOption {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuOptionTile)
public:
    MenuOptionTile(const MenuEntry &entry, const QString &label, Action action, QWidget *parent = nullptr);
};

/// An entry of a sub-menu: an icon box in the entry's colour, the title in bold, the description under it
/// (two lines at most) and a trailing arrow.
class MenuOptionCard final : public MenuOption {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuOptionCard)
public:
    MenuOptionCard(const MenuEntry &entry, const QString &title, const QString &description, Action action,
                   QWidget *parent = nullptr);
};

/// The header of a sheet: an optional icon, its title (and subtitle) and a close button that closes the sheet.
QWidget *sheetTitleBar(const QString &title, const QString &icon = {}, const QColor &colour = {},
                       const QString &subtitle = {});

/// The text cut to two lines of `width` pixels with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int width);

} // namespace tolvane::overview
