#pragma once

#include "ui/cards/dashboardcontext.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;

namespace tolvane::ui {

/// The assistant's avatar cropped to a circle of `size` with a thin primary border (the headers' way to it).
QPixmap roundAvatar(int size);

/// The row above a dashboard: "Report" (the reporting hub) on the left, the title in the middle, the avatar
/// (the assistant) on the right.
class DashboardHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardHeader)
public:
    DashboardHeader(DashboardContextPtr context, const QString &title, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QToolButton *reportButton() const { return m_report; }
    QToolButton *avatarButton() const { return m_avatar; }

private:
    DashboardContextPtr m_context;
    QLabel *m_title;
    QToolButton *m_report;
    QToolButton *m_avatar;
};

/// The avatar the header and the assistant strip show.
inline constexpr char16_t AssistantAvatar[] = u":/assets/images/avatars/avatar3.svg";

} // namespace tolvane::ui
