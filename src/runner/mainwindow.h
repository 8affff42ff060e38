#pragma once

#include <QtWidgets/QMainWindow>

namespace tolvane::engine {
class Engine;
}

namespace tolvane::runner {

/// The main window: portrait, titled "Tolvane", with the engine's view as its content. The window keeps its
/// own frame whatever size the hosted view would prefer.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    static constexpr QSize DefaultSize{430, 900};

    explicit MainWindow(engine::Engine &engine, QWidget *parent = nullptr);

private:
    engine::Engine &m_engine;
};

} // namespace tolvane::runner
