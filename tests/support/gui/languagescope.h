#pragma once

#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtGui/QGuiApplication>

#include <memory>

namespace tolvane::test {

/// While it lives, the application writes figures and lays screens out as `code` does (right to left for
/// Arabic), as choosing that language would; English and left to right again afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const QString &code) : m_table(locale::Translations::load(code))
    {
        locale::useLanguageForFigures(*m_table);
        QGuiApplication::setLayoutDirection(m_table->locale() == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }
    ~LanguageScope()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        locale::useLanguageForFigures(*locale::Translations::load(QStringLiteral("en")));
    }
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

    const std::shared_ptr<const locale::Translations> &table() const { return m_table; }

private:
    std::shared_ptr<const locale::Translations> m_table;
};

} // namespace tolvane::test
