// The program's side of the browser test of a published folder (publish_browser_test.mjs):
//   publish_web_tool scene OUT.jpg WIDTH
//       writes a 2:1 test panorama (the sample scene with a fine pattern over the whole sphere,
//       poles included) with the metadata a published page takes its first view and texts from
//   publish_web_tool compare PANO.jpg FRAME.rgba WIDTH HEIGHT YAW PITCH HFOV OURS.bmp
//       renders the same view with the program's own 360-degree viewer and prints, as JSON,
//       the PSNR of the browser's frame (RGBA bytes, bottom row first, as WebGL reads them)
//       against it, and against the same view turned by one degree (what a small fault in the
//       tiles' geometry would give). The program's frame is written to OURS.bmp.
// Angles in degrees as the web viewer takes them: yaw to the right, pitch up, hfov across.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fisheye/sample_scene.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/viewer/viewer_render.h"

namespace {

using namespace rr;

int Usage() {
    std::fputs(
        "usage: publish_web_tool scene OUT.jpg WIDTH\n"
        "       publish_web_tool compare PANO.jpg FRAME.rgba WIDTH HEIGHT YAW PITCH HFOV OURS.bmp\n",
        stderr);
    return 2;
}

// The first view, title and author the test panorama carries (the browser test checks them).
const char kSceneXmp[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<GPano:ProjectionType>equirectangular</GPano:ProjectionType>"
    "<GPano:PoseHeadingDegrees>10</GPano:PoseHeadingDegrees>"
    "<GPano:InitialViewHeadingDegrees>250</GPano:InitialViewHeadingDegrees>"
    "<GPano:InitialViewPitchDegrees>15</GPano:InitialViewPitchDegrees>"
    "<GPano:InitialHorizontalFOVDegrees>80</GPano:InitialHorizontalFOVDegrees>"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Yard &lt;at&gt; &amp; &quot;noon&quot;</rdf:li></rdf:Alt>"
    "</dc:title>"
    "<dc:creator><rdf:Seq><rdf:li>A. Tester</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// The sample scene with a smooth pattern in space over it: detail everywhere, the poles
// included, and no two faces alike.
uint32_t SceneColour(double heading, double elevation) {
    const uint32_t base = SampleSceneColour(heading, elevation);
    const double x = std::cos(elevation) * std::sin(heading), y = std::sin(elevation);
    const double z = std::cos(elevation) * std::cos(heading);
    const double m = 0.75 + 0.25 * std::sin(80.0 * x + 1.0) * std::sin(80.0 * y + 2.0) * std::sin(80.0 * z + 3.0);
    auto channel = [&](uint8_t c) { return SatU8(nint(c * m)); };
    return PackBGR(channel(BlueOf(base)), channel(GreenOf(base)), channel(RedOf(base)));
}

int Scene(const std::string& out, int32_t width) {
    const int32_t height = width / 2;
    PixelImage pano;
    pano.Allocate(width, height);
    ForEachRowBlock(0, height, [&](int32_t r0, int32_t r1) {
        for (int32_t r = r0; r < r1; ++r) {  // bottom-up rows
            const double elevation = ((r + 0.5) / height - 0.5) * kPi;
            uint32_t* row = pano.Row(r);
            for (int32_t c = 0; c < width; ++c) row[c] = SceneColour(((c + 0.5) / width - 0.5) * 2.0 * kPi, elevation);
        }
    });
    const std::vector<uint8_t> jpeg = EncodeJpeg(pano.pixels.data(), width, height, 32, 95);
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0};
    const std::string header("http://ns.adobe.com/xap/1.0/", 29);  // with its zero
    segment.insert(segment.end(), header.begin(), header.end());
    segment.insert(segment.end(), kSceneXmp, kSceneXmp + sizeof kSceneXmp - 1);
    segment[2] = uint8_t((segment.size() - 2) >> 8);
    segment[3] = uint8_t(segment.size() - 2);
    std::string error;
    if (jpeg.empty() || !WriteJpegWithMetadata(out, jpeg, segment, &error)) {
        std::fprintf(stderr, "publish_web_tool: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

double Psnr(const std::vector<uint8_t>& rgba, const std::vector<uint32_t>& ours, size_t pixels) {
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t p = ours[i];
        const double d[3] = {double(rgba[4 * i]) - RedOf(p), double(rgba[4 * i + 1]) - GreenOf(p),
                             double(rgba[4 * i + 2]) - BlueOf(p)};
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    const double mse = sum / (3.0 * double(pixels));
    return mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// The program's own viewer at a view given as the web viewer takes it. The viewer looks down
// for a positive pitch, and it reads panorama column c at longitude (c - W/2) 2 pi / W where
// the published tiles put that column's centre half a column further on (likewise for rows):
// the view is moved by that half pixel so that both show the same directions.
std::vector<uint32_t> OurView(const PixelImage& pano, int32_t w, int32_t h, double yaw, double pitch, double hfov) {
    ViewerState v;
    SetViewerSize(v, w, h);
    ResetViewer(v, pano.width, pano.height);
    BuildViewerTables(v);
    v.yaw = static_cast<float>(yaw - 180.0 / pano.width);
    v.pitch = static_cast<float>(-(pitch - 90.0 / pano.height));
    v.fov = static_cast<float>(hfov);
    PrepareViewerMatrix(v);
    RasterizeViewer(v, pano);
    return std::vector<uint32_t>(v.frame.begin(), v.frame.begin() + size_t(w) * h);
}

int Compare(char** a) {
    const std::string panoFile = a[0], frameFile = a[1], oursFile = a[7];
    const int32_t w = std::atoi(a[2]), h = std::atoi(a[3]);
    const double yaw = std::atof(a[4]), pitch = std::atof(a[5]), hfov = std::atof(a[6]);
    std::vector<uint8_t> bytes, frame;
    DecodedPicture pano;
    if (!ReadWholeFile(panoFile, bytes) || !DecodePicture(pano, bytes)) {
        std::fprintf(stderr, "publish_web_tool: %s cannot be read\n", panoFile.c_str());
        return 1;
    }
    if (!ReadWholeFile(frameFile, frame) || w <= 0 || h <= 0 || frame.size() != size_t(w) * h * 4) {
        std::fprintf(stderr, "publish_web_tool: %s is not a %d x %d RGBA frame\n", frameFile.c_str(), w, h);
        return 1;
    }
    const std::vector<uint32_t> ours = OurView(pano.image, w, h, yaw, pitch, hfov);
    const std::vector<uint32_t> turned = OurView(pano.image, w, h, yaw + 1.0, pitch, hfov);
    PixelImage picture;
    picture.Allocate(w, h);
    std::copy(ours.begin(), ours.end(), picture.pixels.begin());
    WriteBmp(picture, oursFile);
    std::printf("{\"psnr\": %.3f, \"turned\": %.3f}\n", Psnr(frame, ours, ours.size()),
                Psnr(frame, turned, ours.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "scene") return Scene(argv[2], std::atoi(argv[3]));
    if (argc == 10 && std::string(argv[1]) == "compare") return Compare(argv + 2);
    return Usage();
}
