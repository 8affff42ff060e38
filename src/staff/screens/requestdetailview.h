#pragma once

#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QPushButton;

namespace tolvane::locale { class Translations; }

namespace tolvane::staff {

/// The actions the opening screen hands the detail view; an empty one leaves its button out.
struct RequestActions {
    std::function<void()> onAccept;
    std::function<void()> onReject;
    std::function<void()> onAdmit;
};

/// One employment request in full, read only, in fixed English: the person and farm, the offered terms, the
/// tasks, work days and skills, the message and the timeline, over the actions it was given. It covers the
/// window: a panel from the bottom at 75% of the height, dragged by its handle between 50% and 95%, closed by a
/// drag below that, its close button, a tap above it or Escape.
class EmploymentRequestDetailView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmploymentRequestDetailView)
public:
    EmploymentRequestDetailView(nlohmann::json request, bool isApplication, RequestActions actions,
                                std::shared_ptr<const locale::Translations> translations, QWidget *parent = nullptr);

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *rejectButton() const { return m_reject; }
    QPushButton *admitButton() const { return m_admit; }
    /// The share of the height the panel takes.
    double heightShare() const { return m_share; }
    /// Moves the panel's top edge by `dy` pixels, as a drag of the handle does; below the least share it closes.
    void dragBy(int dy);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The text of this view's key `key` in the language.
    QString text(const char16_t *key) const;
    void close();
    void placePanel();
    QWidget *buildBody(const nlohmann::json &request);

    QWidget *m_panel;
    QWidget *m_handle;
    QPushButton *m_accept = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_admit = nullptr;
    double m_share = 0.75;
    std::shared_ptr<const locale::Translations> m_translations;
    int m_dragFrom = -1;
};

/// Shows the detail view over the context's navigator; completes when it closes.
QCoro::Task<> showRequestDetail(QWidget *context, nlohmann::json request, bool isApplication, RequestActions actions,
                                std::shared_ptr<const locale::Translations> translations);

} // namespace tolvane::staff
