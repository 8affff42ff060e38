#pragma once

#include "locale/countrycatalogue.h"

#include <QtWidgets/QComboBox>

namespace tolvane::ui {

using locale::Country;


/// The dial-code drop-down beside a phone field: the open list shows every country of the catalogue as its
/// flag, name and prefix; the closed field shows the chosen country's flag and prefix only.
class CountryDialCodePicker final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountryDialCodePicker)
public:
    explicit CountryDialCodePicker(const Country &selected, QWidget *parent = nullptr);

    Country selected() const;
    void setSelected(const Country &country);
    /// What the closed field shows.
    QString closedText() const;

Q_SIGNALS:
    void countryChanged(const tolvane::locale::Country &country);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showPopup() override;
};

} // namespace tolvane::ui
