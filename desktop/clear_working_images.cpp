/*
 * Zeroes the engine's masters, placed copies, panorama and mask once its views exist, then
 * repaints the strip, viewer and main windows.
 */
#include "desktop/clear_working_images.h"

#include <algorithm>

#include <QCoreApplication>
#include <QWidget>

#include "desktop/app.h"

namespace rr {
namespace {

void Zero(PixelImage& image) { std::fill(image.pixels.begin(), image.pixels.end(), 0u); }

}  // namespace

void ClearWorkingImages(App& app) {
    Engine& e = app.engine;
    if (e.viewsExist == 0) return;
    for (int i = 0; i < 3; ++i) {
        Zero(e.master[i]);
        Zero(e.placed[i]);
    }
    Zero(e.panorama);
    Zero(e.mask);
    for (int i : {kStripWindow, kViewerWindow, kMainWindow}) {
        if (QWidget* w = app.windows[i].window) {
            w->update();
            QCoreApplication::processEvents();
        }
    }
    // A second, immediate repaint of each window follows the queued updates and the events
    // processed after each.
    for (int i : {kStripWindow, kViewerWindow, kMainWindow})
        if (QWidget* w = app.windows[i].window) w->repaint();
}

}  // namespace rr
