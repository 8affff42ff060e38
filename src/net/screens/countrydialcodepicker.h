#pragma once

// The dial-code picker moved to the UI kit; screens written against the old place keep compiling.
#include "ui/countrydialcodepicker.h"

namespace tolvane::net {
using CountryDialCodePicker = ui::CountryDialCodePicker;
}
