// Renders the location and scope selectors to PNG files, for looking at them. Runs only when
// TOLVANE_SCREENSHOT_DIR names a folder.
#include "engine/widgets/look.h"
#include "ui/selectors/locationselectordialog.h"
#include "ui/selectors/locationselectorfield.h"
#include "ui/selectors/scopedialogcontent.h"
#include "ui/selectors/scopeselector.h"

#include "locationtestfixture.h"
#include "support/core/coro.h"

#include <QtCore/QDir>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class LocationGallery : public test::LocationScreen {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // An unset variable and an empty one both read as an empty string. The skip returns before
        // the base SetUp, and GoogleTest still calls TearDown afterwards, so a TearDown must cope
        // with a fixture that was never set up.
        if (folder.isEmpty())
            GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the selectors";
        QDir().mkpath(folder);
        test::LocationScreen::SetUp();
        // Follows the base SetUp, so the fixture is ready before its window is styled.
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        window()->setPalette(engine::look::darkPalette());
    }
    void save(const QString &name)
    {
        // Gives deferred work such as layout and repainting time to settle; grabbing at once could
        // catch a half-built view.
        test::spin(400ms);
        EXPECT_TRUE(grab(folder + u"/"_s + name + u".png"_s));
    }
    // The layout must stay a QVBoxLayout, because the tests cast root->layout() to that type
    // without a check.
    QWidget *page()
    {
        auto *root = new QWidget;
        root->setStyleSheet(u"background:#121212; color:#ffffff;"_s);
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(16, 24, 16, 16);
        navigator->setRoot(root, u"/page"_s);
        return root;
    }

    QString folder;
};

} // namespace

TEST_F(LocationGallery, LocationDialogAndField)
{
    farmData.set(withBuildings(11));
    QWidget *root = page();
    auto *field = new LocationSelectorField(services, {});
    root->layout()->addWidget(field);
    static_cast<QVBoxLayout *>(root->layout())->addStretch(1);
    save(u"location_field"_s);

    // The task is held but never run: the pictures need the dialog open, and its outcome isn't
    // used.
    auto shown = LocationSelectorDialog::show(field, services, u"Building"_s, 3, u"Barn 3"_s);
    save(u"location_dialog_buildings"_s);
    auto *dialog = sheet<LocationSelectorDialog>();
    // Pages count from 0, so this is the third, holding just the eleventh building.
    dialog->list()->showPage(2);
    save(u"location_dialog_last_page"_s);
    test::LocationScreen::type(dialog->list(), u"barn 1"_s);
    save(u"location_dialog_search"_s);
    test::LocationScreen::type(dialog->list(), u"zz"_s);
    save(u"location_dialog_no_match"_s);
    AppDialogs::close(dialog);
}

TEST_F(LocationGallery, ScopeButtonDialogAndScanner)
{
    QWidget *root = page();
    auto *row = new QHBoxLayout;
    auto *selector = new ScopeSelector(services, u"Coop"_s, 101, u"Coop One"_s, {});
    row->addWidget(selector);
    // Sits beside the short name to show how the button copes with a long one.
    row->addWidget(new ScopeSelector(services, u"Flock"_s, 1, u"A flock with a rather long name indeed"_s, {}));
    row->addStretch(1);
    static_cast<QVBoxLayout *>(root->layout())->addLayout(row);
    static_cast<QVBoxLayout *>(root->layout())->addStretch(1);
    save(u"scope_button"_s);

    selector->openDialog();
    save(u"scope_dialog"_s);
    // Runs the start to its end, so the picture isn't taken while the scanner is still opening.
    test::runTask(selector->startScopeQrScan());
    save(u"scope_scanner_preview"_s);
    selector->stopScanner();
    save(u"scope_scanner_no_camera"_s);
    selector->leaveScanner();
    // Has to come after the first scan, which needs a camera. With the list empty, the next start
    // fails and the picture shows how that is reported.
    cameras.list.clear();
    test::runTask(selector->startScopeQrScan());
    save(u"scope_scanner_failed_snack"_s);
}
