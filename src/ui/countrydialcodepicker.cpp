#include "ui/countrydialcodepicker.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

CountryDialCodePicker::CountryDialCodePicker(const Country &selected, QWidget *parent) : QComboBox(parent)
{
    setObjectName(u"CountryDialCodePicker"_s);
    // Sized for the closed field (flag and prefix), not for the longest name of the list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    for (const Country &c : locale::countryCatalogue())
        addItem(u"%1 %2 (%3)"_s.arg(c.flag, c.name, c.dialCode));
    setSelected(selected);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(locale::countryCatalogue().size()))
            Q_EMIT countryChanged(locale::countryCatalogue().at(static_cast<std::size_t>(index)));
    });
}

Country CountryDialCodePicker::selected() const
{
    const int index = std::max(0, currentIndex());
    return locale::countryCatalogue().at(static_cast<std::size_t>(index));
}

void CountryDialCodePicker::setSelected(const Country &country)
{
    const auto &catalogue = locale::countryCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i] == country) {
            setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

QString CountryDialCodePicker::closedText() const
{
    const Country c = selected();
    return c.flag + u" "_s + c.dialCode;
}

void CountryDialCodePicker::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = closedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CountryDialCodePicker::showPopup()
{
    // Entries are at most the field's width less 30 wide on narrow fields, cut with an ellipsis; the list may
    // be wider than the closed field so the names stay readable.
    view()->setTextElideMode(Qt::ElideRight);
    view()->setMinimumWidth(std::max(width() - 30, 240));
    QComboBox::showPopup();
}

} // namespace tolvane::ui
