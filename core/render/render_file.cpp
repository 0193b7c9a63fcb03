#include "core/render/render_file.h"

namespace rr {

RenderFileOutcome RenderPanoramaToFile(const RenderFileRequest& request) {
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
    options.progress = [&](double f) { return request.progress ? request.progress(0.9 * f) : true; };
    RenderResult fine = RenderPanorama(request.source, request.values, options);
    if (!fine.ok) {
        out.cancelled = fine.cancelled;
        out.reason = fine.cancelled ? "the render was cancelled" : fine.reason;
        return out;
    }
    out.width = fine.image.width;
    if (request.logo) StampLogoOnto(fine.image, *request.logo, options.deep ? &fine.deep : nullptr);
    if (request.progress) request.progress(0.9);
    if (!WritePanoramaFile(fine.image, request.path, request.file, out.reason, &out.warning,
                           options.deep ? &fine.deep : nullptr)) {
        out.writeFailed = true;
        return out;
    }
    if (request.progress) request.progress(1.0);
    out.ok = true;
    return out;
}

}  // namespace rr
