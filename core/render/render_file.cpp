#include "core/render/render_file.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/formats/jpeg_encoder.h"

namespace rr {

namespace {

// A JPEG without sharpening: each block of rows goes to the encoder as soon as it is made, with
// the logo's rows stamped, so that the panorama is never held whole (the same file).
RenderFileOutcome RenderJpegInBands(const RenderFileRequest& request, RenderOptions& options, Progress& progress) {
    RenderFileOutcome out;
    std::unique_ptr<JpegRowEncoder> encoder;
    LogoRows logo;
    std::vector<uint32_t> stamped;
    options.bands = [&](int32_t top, int32_t count, int32_t width, int32_t height, const uint32_t* rows) {
        if (!encoder) {
            encoder = std::make_unique<JpegRowEncoder>(width, height, request.file.jpegQuality);
            // The size is within the encoder's range (the render's widths are): no memory for
            // its coefficients is running out of memory, as the whole panorama's would be.
            if (!encoder->ok()) throw std::bad_alloc();
            if (request.logo) logo = LogoRowsFor(*request.logo, width);
        }
        // The logo's rows are the panorama's bottom ones (row y from the bottom = height - 1 - y
        // from the top).
        if (logo.height > 0 && top + count > height - logo.height) {
            stamped.assign(rows, rows + size_t(count) * size_t(width));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t y = height - 1 - (top + i);
                if (y < logo.height) std::copy_n(logo.Row(y), width, stamped.data() + size_t(i) * size_t(width));
            }
            rows = stamped.data();
        }
        return encoder->AddRows(top, count, rows);
    };
    ProgressPart rendering(progress, 0.0, 0.9);
    progress.Stage("Rendering");
    const RenderResult fine = RenderPanorama(request.source, request.values, options, rendering);
    const bool encoderFailed = encoder && !encoder->ok();
    if (!fine.ok && !encoderFailed) {
        out.cancelled = fine.cancelled;
        out.reason = fine.cancelled ? "the render was cancelled" : fine.reason;
        return out;
    }
    out.width = encoder->Width();
    if (!encoderFailed && !progress.Advance(0.9)) {
        out.cancelled = true;
        out.reason = "the render was cancelled";
        return out;
    }
    progress.Stage("Saving");
    const std::vector<uint8_t> encoded = encoderFailed ? std::vector<uint8_t>{} : encoder->Finish();
    if (!WritePanoramaJpegFile(encoded, encoder->Width(), encoder->Height(), request.path, request.file, out.reason,
                               &out.warning)) {
        out.writeFailed = true;
        return out;
    }
    progress.Advance(1.0);
    out.ok = true;
    return out;
}

}  // namespace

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
    if (kind == PanoramaFileKind::Jpeg && request.values.sharpenCount == 0)
        return RenderJpegInBands(request, options, progress);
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
