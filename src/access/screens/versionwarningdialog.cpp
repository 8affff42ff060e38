#include "access/screens/versionwarningdialog.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::access {

QColor VersionWarningDialog::colourOf(VersionWarningLevel level)
{
    switch (level) {
    case VersionWarningLevel::urgent:
        return QColor(0xf4, 0x43, 0x36);
    case VersionWarningLevel::soon:
        return QColor(0xff, 0x98, 0x00);
    case VersionWarningLevel::normal:
        break;
    }
    return QColor(0x21, 0x96, 0xf3);
}

VersionWarningDialog::VersionWarningDialog(const VersionStatus &status, VersionWarningLevel level,
                                           const locale::Translations &t, std::function<void()> openDownloadPage,
                                           QWidget *parent)
    : QWidget(parent), m_level(level), m_openDownloadPage(std::move(openDownloadPage))
{
    setObjectName(u"VersionWarningDialog"_s);
    const bool urgent = level == VersionWarningLevel::urgent;
    const QColor colour = colourOf(level);
    const VersionWarningText text = versionWarningText(status, level, t);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(engine::look::iconLabel(engine::look::iconNameForCodePoint(urgent ? 0xe6cb : 0xe33c), 28, colour, this), 0,
                        Qt::AlignTop);
    auto *title = engine::look::textLabel(text.title, engine::look::font(18, QFont::Bold), engine::look::OnSurface, this);
    title->setObjectName(u"VersionWarningTitle"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *message = engine::look::textLabel(text.message, engine::look::font(14), engine::look::OnSurface, this);
    message->setObjectName(u"VersionWarningMessage"_s);
    layout->addWidget(message);

    if (urgent) {
        auto *box = new QFrame(this);
        box->setObjectName(u"VersionCriticalBox"_s);
        box->setStyleSheet(u"#VersionCriticalBox { background:#FFEBEE; border:1px solid #EF9A9A; border-radius:8px; }"_s);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 12, 12, 12);
        boxLayout->addWidget(engine::look::textLabel(t.translate(u"version.criticalUpdateMessage"_s), engine::look::font(13, QFont::Medium),
                                             QColor(0xd3, 0x2f, 0x2f), box));
        layout->addWidget(box);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (!urgent) {
        auto *later = new QPushButton(t.translate(u"version.remindLater"_s), this);
        later->setStyleSheet(engine::look::textButtonStyle(engine::look::Muted));
        buttons->addWidget(later);
        connect(later, &QPushButton::clicked, this, [this] { finish(false); });
    }
    auto *update = new QPushButton(t.translate(u"version.updateNow"_s), this);
    update->setStyleSheet(engine::look::filledButtonStyle(colour));
    buttons->addWidget(update);
    connect(update, &QPushButton::clicked, this, [this] { finish(true); });
    layout->addLayout(buttons);
}

void VersionWarningDialog::finish(bool update)
{
    std::function<void()> open = update ? m_openDownloadPage : nullptr;
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
    if (open)
        open();
}

void showVersionWarningDialog(QWidget *context, const VersionStatus &status, VersionWarningLevel level,
                              const locale::Translations &t, std::function<void()> openDownloadPage)
{
    auto *dialog = new VersionWarningDialog(status, level, t, std::move(openDownloadPage));
    engine::showCentredDialog(context, dialog, level != VersionWarningLevel::urgent, 0.85);
}

VersionWarnings::Target versionWarningTarget(QWidget *shell, std::shared_ptr<const locale::Translations> translations,
                                             std::function<void()> openDownloadPage)
{
    const QPointer<QWidget> guarded(shell);
    return VersionWarnings::Target{
        shell, [guarded, translations = std::move(translations), openDownloadPage = std::move(openDownloadPage)](
                   const VersionStatus &status, VersionWarningLevel level) {
            if (guarded)
                showVersionWarningDialog(guarded, status, level, *translations, openDownloadPage);
        }};
}

} // namespace tolvane::access
