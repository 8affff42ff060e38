#pragma once

#include "staff/screens/staffscreenservices.h"

#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// Finds a user account to employ by user name or name; each result opens the offer form for that user. The
/// search answered last for the search asked last decides what is shown.
class SearchUserScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchUserScreen)
public:
    explicit SearchUserScreen(StaffServicesPtr services, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_field; }
    QPushButton *searchButton() const { return m_search; }
    const std::vector<nlohmann::json> &results() const { return m_results; }
    QString messageText() const { return m_message; }
    bool isSearching() const { return m_searching; }
    /// "start", "searching", "message" or "results".
    QString shownView() const;

    QCoro::Task<> search();
    void openOffer(const nlohmann::json &user);

private:
    void rebuild();

    StaffServicesPtr m_services;
    QLineEdit *m_field;
    QPushButton *m_clear;
    QPushButton *m_search;
    QStackedWidget *m_body;
    QWidget *m_start;
    QWidget *m_progress;
    QWidget *m_messageView = nullptr;
    QWidget *m_listView;
    QVBoxLayout *m_list;
    std::vector<nlohmann::json> m_results;
    QString m_message;
    bool m_searching = false;
    quint64 m_seq = 0;
};

} // namespace tolvane::staff
