#pragma once
// Helpers of the view window tests: an App with a panorama of a given size and mouse events
// carrying button states.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "core/engine/pipeline.h"
#include "desktop/app.h"

namespace rr::testing {

/// An App whose engine holds working images for square side n and a grey panorama.
inline std::unique_ptr<App> MakeAppWithPanorama(int32_t n, uint8_t grey = 100) {
    auto app = std::make_unique<App>();
    app->engine.settings = &app->settings;
    SetWorkingSize(app->engine, n);
    PixelImage& p = app->engine.panorama;
    std::fill(p.pixels.begin(), p.pixels.begin() + size_t(p.width) * p.height, PackBGR(grey, grey, grey));
    return app;
}

/// Sends a mouse event with explicit button states to `w` at `pos` (widget pixels).
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &ev);
}

}  // namespace rr::testing
