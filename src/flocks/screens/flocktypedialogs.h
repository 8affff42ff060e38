#pragma once

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace tolvane::locale { class Translations; }
namespace tolvane::flocks {

/// A name field for a new type: words start with capitals as they are typed, at most 50 characters, and its
/// message under it.
class TypeNameField final : public QWidget {
public:
    TypeNameField(const QString &label, const QString &hint, QWidget *parent);
    QLineEdit *edit() const { return m_edit; }
    /// Checks the trimmed text; shows `emptyText` or `shortText` under the field and answers false when it fails.
    bool validate(const QString &emptyText, const QString &shortText);

private:
    QLineEdit *m_edit;
    QLabel *m_error;
};

/// The form that asks for a custom animal (crop, tree) type's name; on a valid press it hands the trimmed name
/// to `onSubmit`. The wizard and adding animals word it differently.
class AnimalTypeNameDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalTypeNameDialog)
public:
    enum class Variant { Wizard, AddAnimals };

    AnimalTypeNameDialog(const locale::Translations &t, Variant variant, const QString &title,
                         std::function<void(const QString &)> onSubmit, QWidget *parent = nullptr);

    QLineEdit *field() const;
    void submit();

private:
    const locale::Translations &m_t;
    Variant m_variant;
    std::function<void(const QString &)> m_onSubmit;
    TypeNameField *m_name;
};

/// The form of a custom flock type: its name and the name of its animal or plant, both required.
class CustomFlockTypeDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomFlockTypeDialog)
public:
    CustomFlockTypeDialog(const locale::Translations &t,
                          std::function<void(const QString &flockName, const QString &animalName)> onSubmit,
                          QWidget *parent = nullptr);

    QLineEdit *flockNameField() const;
    QLineEdit *animalNameField() const;
    void submit();

private:
    const locale::Translations &m_t;
    std::function<void(const QString &, const QString &)> m_onSubmit;
    TypeNameField *m_flockName;
    TypeNameField *m_animalName;
};

/// Asks for a custom animal (crop, tree) type's name in a sheet titled `title` over `context`; none when the
/// sheet is closed without one.
QCoro::Task<std::optional<QString>> askAnimalTypeName(QWidget *context, std::shared_ptr<const locale::Translations> t,
                                                      AnimalTypeNameDialog::Variant variant, QString title);

/// `content` under a title bar (icon, bold title, a close button that closes the sheet without a value), for a
/// bottom sheet.
QWidget *titledSheet(const QString &icon, const QString &title, QWidget *content);
/// How far below the window's top a sheet holding `sheet` opens so that it is about as tall as its content.
double sheetTopFor(const QWidget *context, QWidget *sheet);

} // namespace tolvane::flocks
