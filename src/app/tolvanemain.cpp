#include "app/tolvanemain.h"

#include "engine/widgets/engine.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

int tolvaneMain(tolvane::engine::Engine &engine)
{
    // Until the application shell takes over, show who we are.
    auto *root = new QWidget;
    root->setObjectName(u"AppRoot"_s);
    root->setStyleSheet(u"background:#121212; color:#ffffff;"_s);
    auto *layout = new QVBoxLayout(root);
    auto *title = new QLabel(u"Tolvane"_s, root);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-size:28px; font-weight:600;"_s);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    engine.setContent(root);
    return 0;
}
