#pragma once

#include "database/rows/typerow.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <span>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvane::ui {

/// How a category's creation form asks for its detail and secondary detail.
struct CustomTypeFields {
    enum class Detail { FlockTypeChoice, UnitKindChoice, MultiLine, SingleLine };
    enum class Secondary { None, Price, Dosage };
    QString nameLabel;
    QString nameHint;
    Detail detail = Detail::MultiLine;
    QString detailLabel;
    QString detailHint;
    Secondary secondary = Secondary::None;
    QString secondaryLabel;
    QString secondarySuffix;
    QString secondaryHint;
};
/// The fields of `category`'s form (feed, produce, medication, visitor, animal type, or any other).
CustomTypeFields customTypeFieldsFor(const QString &category);

/// What a press on the create button finds wrong: a translation key per field, empty when it is fine.
struct CustomTypeProblems {
    QString name;
    QString detail;
    QString secondary;
    bool any() const { return !name.isEmpty() || !detail.isEmpty() || !secondary.isEmpty(); }
};
/// Checks the typed values: a name of 2 to 50 characters after trimming, the feed's flock type and the
/// produce's unit kind, and a price that is empty or a number of at least 0.
CustomTypeProblems checkCustomType(const QString &category, const QString &name, const QString &detail,
                                   const QString &secondary);
/// The type the form defines: id 0, not stored, the trimmed texts; the secondary detail only when it reads as
/// a number.
db::TypeRow definedType(const QString &category, const QString &name, const QString &detail, const QString &secondary);
/// The first type of `types` (a listed one, id not 0) whose name equals the trimmed `name` in any case.
std::optional<db::TypeRow> existingTypeNamed(std::span<const db::TypeRow> types, const QString &name);

/// The type picker's creation tab: the category's fields, their checks on press, a notice with "use
/// existing" while the name is one the farm already has, and the defined type handed to `onDefined`.
class CustomTypeForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomTypeForm)
public:
    CustomTypeForm(const SelectorServices &services, QString category,
                   std::function<void(const db::TypeRow &)> onDefined, QWidget *parent = nullptr);
    ~CustomTypeForm() override;

    QLineEdit *nameField() const { return m_name; }
    QComboBox *detailChoice() const { return m_choice; }
    QLineEdit *detailLine() const { return m_detailLine; }
    QLineEdit *secondaryField() const { return m_secondary; }
    /// What the secondary field's figure is per ("per kg", "/lb" once a produce is counted by weight).
    QLabel *secondarySuffix() const { return m_secondarySuffix; }
    QPushButton *submitButton() const { return m_submit; }
    /// The message shown under each field ("validation.required", ...), empty when none.
    QString nameError() const;
    QString detailError() const;
    QString secondaryError() const;

    void submit();

private:
    QString detailText() const;
    void checkDuplicate(const QString &text);
    void showProblems(const CustomTypeProblems &problems);
    void showPriceUnit();

    const SelectorServices &m_services;
    QString m_category;
    CustomTypeFields m_fields;
    std::function<void(const db::TypeRow &)> m_onDefined;
    bool m_submitting = false;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_choice = nullptr;
    QLineEdit *m_detailLine = nullptr;
    QPlainTextEdit *m_detailText = nullptr;
    QLabel *m_detailError = nullptr;
    QLineEdit *m_secondary = nullptr;
    QLabel *m_secondaryError = nullptr;
    QLabel *m_secondarySuffix = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace tolvane::ui
