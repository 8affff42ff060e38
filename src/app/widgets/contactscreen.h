#pragma once

#include <QtWidgets/QWidget>

class QLineEdit;
class QListWidget;

namespace tolvane::locale { class Translations; }
namespace tolvane::app {


/// The contact chooser of the finance screens. There is no contact source yet: the search changes nothing and
/// the one entry says that there is no contact; choosing it closes the page with that text, going back closes
/// it without a result.
class ContactScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactScreen)
public:
    explicit ContactScreen(const locale::Translations &t, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *entries() const { return m_entries; }

private:
    QLineEdit *m_search;
    QListWidget *m_entries;
};

} // namespace tolvane::app
