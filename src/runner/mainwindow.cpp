#include "runner/mainwindow.h"

#include "engine/widgets/engine.h"

using namespace Qt::StringLiterals;

namespace tolvane::runner {

MainWindow::MainWindow(engine::Engine &engine, QWidget *parent) : QMainWindow(parent), m_engine(engine)
{
    setWindowTitle(u"Tolvane"_s);
    setObjectName(u"MainWindow"_s);
    resize(DefaultSize);
    // Placing the engine's view would let it resize the window: read the frame first and restore it after.
    const QRect frame = geometry();
    setCentralWidget(m_engine.view());
    setGeometry(frame);
}

} // namespace tolvane::runner
