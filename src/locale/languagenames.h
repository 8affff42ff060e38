#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tolvane::locale {

/// How a language presents itself in the chooser: its own name and a flag.
struct LanguageName {
    QString nativeName;
    QString flag;
    bool operator==(const LanguageName &) const = default;
};

/// The name and flag of a language code; a code without one shows itself under the globe.
LanguageName languageName(const QString &code);

/// The languages the chooser lists, in its order.
const QStringList &offeredLanguages();
/// Whether the language of `code` ("ar", "he", ...) is written right to left.
bool isRightToLeft(const QString &code);

} // namespace tolvane::locale
