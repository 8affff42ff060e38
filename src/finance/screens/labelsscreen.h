#pragma once

#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tolvane::finance {

/// The label chosen, or none for "no label".
using LabelSelected = std::function<void(const std::optional<QString> &label)>;

/// The label picker: search the device's labels, choose one, create one from the search text, delete one.
/// It closes with the chosen label's text, or without a value for "No Label" and the back control.
class LabelsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelsScreen)
public:
    LabelsScreen(FinanceServicesPtr services, std::optional<QString> currentLabel = std::nullopt,
                 LabelSelected onSelected = {}, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *noLabelChip() const { return m_noLabel; }
    QPushButton *addNewChip() const { return m_addNew; }
    bool loading() const { return m_loading; }
    /// The rows on show, in order (suggestions while the search is empty and there are some).
    QStringList shownRows() const { return m_rowsShown; }
    bool showsSuggestions() const { return m_showingSuggestions; }
    /// The row of `text`, or nullptr.
    QWidget *row(const QString &text) const;

    QCoro::Task<> load();
    QCoro::Task<> search(QString text);
    QCoro::Task<> selectLabel(std::optional<QString> label);
    QCoro::Task<> createLabel(QString name);
    QCoro::Task<> confirmDelete(QString label);

Q_SIGNALS:
    /// The rows were rebuilt.
    void shown();

private:
    /// Makes `label` the recent one, reports it and closes: once, whatever was tapped after.
    QCoro::Task<> finishWith(std::optional<QString> label);
    void rebuild();
    QWidget *labelRow(const QString &label, bool suggestion, QWidget *parent);
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;

    FinanceServicesPtr m_services;
    std::optional<QString> m_current;
    LabelSelected m_onSelected;
    QLineEdit *m_search;
    QPushButton *m_noLabel;
    QPushButton *m_addNew;
    QWidget *m_content;
    QVBoxLayout *m_rows;
    bool m_loading = true;
    QString m_searchText;
    QStringList m_all;
    QStringList m_shown;
    QStringList m_suggestions;
    QStringList m_rowsShown;
    bool m_showingSuggestions = false;
    /// Reads are numbered; one that ends after a newer one started is dropped.
    quint64 m_reads = 0;
    /// A label was chosen (or is being created): further taps change nothing.
    bool m_choosing = false;
};

} // namespace tolvane::finance
