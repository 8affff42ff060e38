/*
 * Fake camera and camera service that let tests steer permission, start-up and code reading
 * without hardware. A test sets the service's public fields first; createController() then passes
 * the failure flag and the gate to a new controller, so later changes reach only controllers made
 * afterwards. Codes are injected through the last controller, and the service counts how many
 * controllers are still alive.
 */
#pragma once

#include "engine/completion.h"
#include "qr/widgets/qrcamera.h"

#include <QtWidgets/QLabel>

#include <stdexcept>

namespace tolvane::test {

/// A camera that starts at once (or fails when told) and hands out codes a test reads into it.
class FakeCameraController final : public qr::CameraController {
public:
    FakeCameraController(qr::CameraDescription camera, bool failToStart, int *alive,
                         std::shared_ptr<engine::Completion> gate)
        : m_camera(std::move(camera)), m_fail(failToStart), m_alive(alive), m_gate(std::move(gate))
    {
        // The counter lives in the service, which must therefore outlive its controllers.
        ++*m_alive;
    }
    ~FakeCameraController() override { --*m_alive; }

    QCoro::Task<> initialise() override
    {
        // The lines after this wait read and write members, so the controller must stay alive
        // until its start has finished.
        if (m_gate)
            co_await engine::Completion::wait(m_gate);
        // Checked after the gate, so a test can hold a start open and still have it fail.
        if (m_fail)
            throw std::runtime_error("device busy");
        m_initialised = true;
        co_return;
    }
    bool isInitialised() const override { return m_initialised; }
    QWidget *createPreview(QWidget *parent) override
    {
        auto *preview = new QLabel(QStringLiteral("live preview"), parent);
        preview->setObjectName(QStringLiteral("FakePreview"));
        preview->setStyleSheet(QStringLiteral("background:#30506a; color:#ffffff;"));
        preview->setAlignment(Qt::AlignCenter);
        return preview;
    }
    const qr::CameraDescription &description() const { return m_camera; }
    /// The camera reads `text` from a frame.
    void read(const QString &text) { Q_EMIT codeRead(text); }

private:
    qr::CameraDescription m_camera;
    bool m_fail;
    int *m_alive;
    std::shared_ptr<engine::Completion> m_gate;
    bool m_initialised = false;
};

/// The cameras and the permission of a test machine.
class FakeCameraService final : public qr::CameraService {
public:
    // What permissionStatus() reports without asking; answer is what a request returns. Denied
    // here with Granted there plays a user who agrees when asked.
    qr::CameraPermission status = qr::CameraPermission::Granted;
    qr::CameraPermission answer = qr::CameraPermission::Granted;
    bool permissionFails = false;
    bool failToStart = false;
    QList<qr::CameraDescription> list{{"back0", QStringLiteral("Back camera"), qr::LensDirection::Back, 90}};
    /// When set, a camera's start waits until it finishes.
    std::shared_ptr<engine::Completion> gate;
    int requests = 0;
    /// Controllers made and not yet released.
    int alive = 0;
    // Not owned and not cleared when the controller is destroyed, so check alive before using it.
    FakeCameraController *last = nullptr;

    QCoro::Task<qr::CameraPermission> permissionStatus() override
    {
        if (permissionFails)
            throw std::runtime_error("no permission service");
        co_return status;
    }
    QCoro::Task<qr::CameraPermission> requestPermission() override
    {
        ++requests;
        co_return answer;
    }
    QCoro::Task<QList<qr::CameraDescription>> cameras() override { co_return list; }
    std::unique_ptr<qr::CameraController> createController(const qr::CameraDescription &camera) override
    {
        auto controller = std::make_unique<FakeCameraController>(camera, failToStart, &alive, gate);
        last = controller.get();
        return controller;
    }
};

} // namespace tolvane::test
