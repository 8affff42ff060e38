#pragma once

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "support/gui/widgetfixture.h"

#include <QtWidgets/QLabel>

namespace tolvane::test {

/// A window holding a navigator with a home page, for dialogs and screens of the server-access subsystem.
class ScreenFixture : public WidgetFixture {
protected:
    void SetUp() override
    {
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
        home = new QLabel(QStringLiteral("home"));
        navigator->setRoot(home, QStringLiteral("/home"));
        show(navigator);
    }

    /// The content of the dialog on top, as `T`, or nullptr.
    template<typename T>
    T *topDialog() const
    {
        return qobject_cast<T *>(navigator->topSheetContent());
    }
    /// Whether a visible label inside `root` shows exactly `text`.
    static bool shows(const QWidget *root, const QString &text)
    {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisibleTo(root) && label->text() == text)
                return true;
        }
        return false;
    }

    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    engine::Navigator *navigator = nullptr;
    QLabel *home = nullptr;
};

} // namespace tolvane::test
