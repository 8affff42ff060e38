/*
 * Builds a whole page in its constructor: a bar with back, title and add buttons, a search field
 * below it, and a list that takes the remaining height. The page reports its outcome by finishing
 * itself on the engine::Navigator found from its own widget, with no value from the back button
 * and with the clicked entry's text from the list. Texts are translated once while building, so
 * the Translations reference is not kept.
 */
#include "app/widgets/contactscreen.h"

#include "locale/translations.h"
#include "app/widgets/shellicons.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

ContactScreen::ContactScreen(const locale::Translations &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ContactScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 8, 8, 8);
    // Connects nothing, so a click does something only where the caller wires it, as is done for
    // the back button.
    const auto barButton = [&](const QString &icon, const QString &name) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(shellIcon(icon, 24, engine::look::Muted));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    QToolButton *back = barButton(u"arrow_back"_s, u"back"_s);
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at click time, because the page gets its place in the widget tree after
        // construction. Without a navigator the click does nothing.
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    bar->addWidget(back);
    auto *title = themedLabel(t.translate(u"contact.title"_s), engine::look::font(15, QFont::Medium), this);
    title->setWordWrap(false);
    bar->addWidget(title, 1);
    // Adding a contact comes with the contact source.
    bar->addWidget(barButton(u"add"_s, u"addContact"_s));
    layout->addLayout(bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"contactSearch"_s);
    m_search->setPlaceholderText(t.translate(u"contact.search"_s));
    m_search->addAction(shellIcon(u"search"_s, 20, engine::look::Muted), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    m_search->setStyleSheet(u"QLineEdit { border:1px solid %1; border-radius:8px; padding:0 8px; background:transparent; "
                            "color:palette(window-text); }"_s.arg(engine::look::Outline.name()));
    auto *searchRow = new QHBoxLayout;
    // The outer layout has no margins, so this row exists to inset the field.
    searchRow->setContentsMargins(16, 4, 16, 8);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    m_entries = new QListWidget(this);
    m_entries->setObjectName(u"contactEntries"_s);
    m_entries->setFrameShape(QFrame::NoFrame);
    m_entries->setStyleSheet(
        u"QListWidget { background:transparent; color:palette(window-text); } QListWidget::item { padding:14px 16px; }"_s);
    m_entries->setFont(engine::look::font(12));
    m_entries->addItem(t.translate(u"contact.noContact"_s));
    connect(m_entries, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Copied before finishing, so the result does not depend on the item still existing while
        // the page closes.
        const QString chosen = item->text();
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, chosen);
    });
    layout->addWidget(m_entries, 1);
}

} // namespace tolvane::app
