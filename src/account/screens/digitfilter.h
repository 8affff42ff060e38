#pragma once

#include <QtGui/QValidator>

namespace tolvane::account {

/// Lets only the digits 0 to 9 into a field: typed or pasted letters, blanks and signs are dropped, the digits
/// around them kept.
class DigitFilter final : public QValidator {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DigitFilter)
public:
    explicit DigitFilter(QObject *parent = nullptr) : QValidator(parent) {}
    State validate(QString &input, int &position) const override;
};

} // namespace tolvane::account
