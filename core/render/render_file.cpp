#include "core/render/render_file.h"

namespace rr {

RenderFileOutcome RenderPanoramaToFile(const RenderFileRequest& request, Progress& progress) {
    RenderFileOutcome out;
    const PanoramaFileKind kind = PanoramaFileKindOf(request.path);
    if (kind == PanoramaFileKind::Unknown) {
        // Said before the render's time is spent: the writer's own words.
        PixelImage none;
        WritePanoramaFile(none, request.path, request.file, out.reason);
        out.writeFailed = true;
        return out;
    }
    RenderOptions options;
    options.width = request.width == kNativeRenderWidth ? NativeWidth(request.source, request.values) : request.width;
    options.deep = kind == PanoramaFileKind::Tiff;
    ProgressPart rendering(progress, 0.0, 0.9);
    progress.Stage("Rendering");
    RenderResult fine = RenderPanorama(request.source, request.values, options, rendering);
    if (!fine.ok) {
        out.cancelled = fine.cancelled;
        out.reason = fine.cancelled ? "the render was cancelled" : fine.reason;
        return out;
    }
    out.width = fine.image.width;
    if (request.logo) StampLogoOnto(fine.image, *request.logo, options.deep ? &fine.deep : nullptr);
    if (!progress.Advance(0.9)) {
        out.cancelled = true;
        out.reason = "the render was cancelled";
        return out;
    }
    if (!WritePanoramaFile(fine.image, request.path, request.file, out.reason, &out.warning,
                           options.deep ? &fine.deep : nullptr, progress)) {
        out.cancelled = progress.StopRequested();
        out.writeFailed = !out.cancelled;
        return out;
    }
    progress.Advance(1.0);
    out.ok = true;
    return out;
}

}  // namespace rr
