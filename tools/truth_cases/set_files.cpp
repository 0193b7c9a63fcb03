/*
 * Writes the files that go beside a rendered set's pictures and reads its truth back.
 * TrueProgramValues turns the true lens into the program's window, lens value, loading scale,
 * distance and centre offset. TrueRecord, CameraFileText and TruthText all take those values, so
 * they must be computed first. ParseTruthText followed by SetFromTruth reverses the physical part
 * of truth.txt. HuginProject writes a Hugin project for the cropped pictures, with either the true
 * lens or a nominal equidistant start, and uses HuginFieldOfView to refuse widths the lens cannot
 * reach.
 */
#include "tools/truth_cases/set_files.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace truth {

namespace {

// Output longer than 63 characters is cut by snprintf, which is enough for the single-number
// formats used here.
std::string Format(const char* fmt, double a) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, a);
    return b;
}

// %.10g keeps ten significant digits, so 0.1 prints as "0.1" and 1e-12 as "1e-12"; values read
// back match only to those ten digits.
std::string Num(double v) { return Format("%.10g", v); }

// Trimming '\r' as well lets CRLF files parse; a line of only blanks gives "".
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

ProgramValues TrueProgramValues(const SetTruth& set) {
    ProgramValues v;
    v.N = set.height;
    // This is the square's middle in pixel-centre coordinates: N = 1000 gives 499.5.
    const double half = (v.N - 1) / 2.0;
    // For cx = 520.3 and half 499.5, the shift is round(20.8) = 21 and centreRight becomes 520.3 -
    // 21 - 499.5 = -0.2; centreUp flips the sign because rows count downwards.
    v.shiftX = int32_t(std::lround(set.lens.cx - half));
    v.shiftY = int32_t(std::lround(set.lens.cy - half));
    // L = 2 R / N, so R = 480 and N = 1000 give 0.96.
    v.lensValue = float(2.0 * CircleRadius(set.lens) / v.N);
    const long double L = v.lensValue;
    // Long double is used on the float L; L = 0.96 < 1 subtracts L/20, giving 0.912.
    v.loadingScale = float(L >= 1 ? L - L / 30 : L - L / 20);
    // The stored float loading scale is used, so c N h(alpha) / (2 d h(90)) gives back f h(alpha)
    // with the value the program actually reads.
    v.distance = float(double(v.loadingScale) * v.N / (2.0 * set.lens.f * LensRadius(set.lens.projection, kPi / 2.0)));
    v.centreRight = set.lens.cx - v.shiftX - half;
    v.centreUp = half - (set.lens.cy - v.shiftY);
    return v;
}

rr::SettingsRecord TrueRecord(const ProgramValues& values) {
    // Every field not set below keeps DefaultSettings' value; both distances get the same d.
    rr::SettingsRecord rec = rr::DefaultSettings("");
    rec.savedShiftX = values.shiftX;
    rec.savedShiftY = values.shiftY;
    rec.savedZoom = values.lensValue;
    rec.distanceHorz = values.distance;
    rec.distanceVert = values.distance;
    rec.autoLock = 0;
    // Sorvi 2 and 3 are placed from their second column on: one pixel more than the defaults
    // puts their middles at 240 and 120 degrees, as the program's own sample set has it.
    rec.xPosSorvi2 = 1;
    rec.xPosSorvi3 = 1;
    return rec;
}

std::string CameraFileText(const SetTruth& set, const ProgramValues& values) {
    std::ostringstream s;
    s << "# camera values beside the settings record\n";
    s << "projection = " << ProjectionName(set.lens.projection) << "\n";
    s << "centre = " << Format("%.4f", values.centreRight) << " " << Format("%.4f", values.centreUp) << "\n";
    s << "vignetting = " << Num(set.lens.vigA) << " " << Num(set.lens.vigB) << "\n";
    // Exactly three shots are written, as shot1..shot3, which SetFromTruth expects.
    for (int k = 0; k < 3; ++k) {
        const ShotTruth& shot = set.shots[size_t(k)];
        s << "shot" << k + 1 << " = " << Num(shot.orientation.heading) << " " << Num(shot.orientation.pitch) << " "
          << Num(shot.orientation.roll) << " " << Num(shot.exposure) << "\n";
    }
    return s.str();
}

std::string TruthText(const SetTruth& set, const SetOrigin& origin, const ProgramValues& v) {
    std::ostringstream s;
    s << "# The truth of this set, every value physical. Picture pixels: centres at integers, rows\n"
         "# counted from the top. Angles in degrees. A ray alpha off the lens axis lands f h(alpha)\n"
         "# from the circle centre; darkening 1 + a rho^2 + b rho^4, rho = h(alpha) / h(90).\n";
    s << "scene = " << origin.scene << "\n";
    s << "scene_size = " << origin.sceneWidth << " " << origin.sceneHeight << "\n";
    s << "scene_fingerprint = " << origin.sceneFingerprint << "\n";
    s << "case = " << origin.caseName << "\n";
    s << "about = " << origin.caseAbout << "\n";
    s << "pictures = fish_0001.jpg fish_0002.jpg fish_0003.jpg\n";
    s << "picture_size = " << set.width << " " << set.height << "\n";
    s << "projection = " << ProjectionName(set.lens.projection) << "\n";
    s << "field = " << Num(set.lens.fieldDeg) << "\n";
    s << "focal = " << Num(set.lens.f) << "\n";
    s << "circle_centre = " << Num(set.lens.cx) << " " << Num(set.lens.cy) << "\n";
    s << "circle_radius = " << Num(CircleRadius(set.lens)) << "\n";
    s << "vignetting = " << Num(set.lens.vigA) << " " << Num(set.lens.vigB) << "\n";
    for (int k = 0; k < 3; ++k) {
        const ShotTruth& shot = set.shots[size_t(k)];
        s << "shot" << k + 1 << " = " << Num(shot.orientation.heading) << " " << Num(shot.orientation.pitch) << " "
          << Num(shot.orientation.roll) << " " << Num(shot.exposure) << "  # heading pitch roll exposure\n";
    }
    s << "supersampling = " << origin.supersampling << "\n";
    s << "jpeg_quality = " << origin.jpegQuality << "\n";
    s << "renderer_version = " << origin.rendererVersion << "\n";
    s << "# The program's values for this lens (true/HV_ST.INI, true/HV_ST.CAM)\n";
    s << "square_side = " << v.N << "\n";
    s << "window = " << v.shiftX << " " << v.shiftY << "\n";
    s << "lens_value = " << Num(v.lensValue) << "\n";
    s << "loading_scale = " << Num(v.loadingScale) << "\n";
    s << "distance = " << Num(v.distance) << "\n";
    s << "camera_centre = " << Format("%.4f", v.centreRight) << " " << Format("%.4f", v.centreUp) << "\n";
    return s.str();
}

// Each line is cut at its first '#' and split at its first '='. Lines without '=' are skipped, a
// repeated key keeps its last value, and a value containing '#' loses everything from it on.
TruthFields ParseTruthText(const std::string& text) {
    TruthFields fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        fields[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return fields;
}

bool SetFromTruth(const TruthFields& fields, SetTruth& set, std::string& error) {
    // This reads the first `count` blank-separated numbers of a key and ignores any extra tokens.
    // It rejects missing, short, non-numeric and non-finite values, with `error` set.
    auto numbers = [&](const char* key, double* out, int count) {
        const auto it = fields.find(key);
        if (it == fields.end()) {
            error = std::string("truth.txt has no ") + key;
            return false;
        }
        std::istringstream in(it->second);
        for (int i = 0; i < count; ++i)
            if (!(in >> out[i]) || !std::isfinite(out[i])) {
                error = std::string("truth.txt: ") + key + " needs " + std::to_string(count) + " numbers";
                return false;
            }
        return true;
    };
    double size[2], field, focal, centre[2], vig[2];
    // All numeric fields are checked before the projection and the ranges, so a missing key is
    // reported ahead of a bad size.
    if (!numbers("picture_size", size, 2) || !numbers("field", &field, 1) || !numbers("focal", &focal, 1) ||
        !numbers("circle_centre", centre, 2) || !numbers("vignetting", vig, 2))
        return false;
    const auto proj = fields.find("projection");
    if (proj == fields.end() || !ParseProjection(proj->second, set.lens.projection)) {
        error = "truth.txt: unknown projection";
        return false;
    }
    // Only the size and the focal length are range-checked; field and centre may be any finite
    // value.
    if (size[0] < 16 || size[1] < 16 || size[0] > 32767 || size[1] > 32767 || focal <= 0) {
        error = "truth.txt: unsuitable picture size or focal length";
        return false;
    }
    // The casts truncate, so 1000.7 becomes 1000. The lens is written before the shots are read,
    // so a bad shot line leaves `set` partly updated.
    set.width = int32_t(size[0]);
    set.height = int32_t(size[1]);
    set.lens.fieldDeg = field;
    set.lens.f = focal;
    set.lens.cx = centre[0];
    set.lens.cy = centre[1];
    set.lens.vigA = vig[0];
    set.lens.vigB = vig[1];
    for (int k = 0; k < 3; ++k) {
        double v[4];
        const std::string key = "shot" + std::to_string(k + 1);
        if (!numbers(key.c_str(), v, 4)) return false;
        set.shots[size_t(k)].orientation = {v[0], v[1], v[2]};
        set.shots[size_t(k)].exposure = v[3];
    }
    return true;
}

bool HuginFieldOfView(Projection p, double f, int32_t width, double& degrees) {
    const double w = width;
    double radians = 0;
    switch (p) {
        // The edge of the picture, w/2 pixels off the centre, is inverted through each projection.
        // Equidistant gives 2 (w/2)/f, so w = 1000 and f = 318.31 give pi, about 180 degrees.
        case Projection::Equidistant: radians = w / f; break;
        case Projection::Equisolid:
            // For equisolid, r = 2 f sin(theta/2) has no angle once w/(4f) exceeds 1.
            if (w / (4 * f) > 1) return false;
            radians = 4 * std::asin(w / (4 * f));
            break;
        case Projection::Stereographic: radians = 4 * std::atan(w / (4 * f)); break;
        case Projection::Orthographic:
            // For orthographic, r = f sin(theta) caps w/2 at f.
            if (w / (2 * f) > 1) return false;
            radians = 2 * std::asin(w / (2 * f));
            break;
    }
    degrees = radians / kDeg;
    return true;
}

namespace {

// Hugin's lens type numbers.
int HuginLensType(Projection p) {
    switch (p) {
        case Projection::Equidistant: return 2;
        case Projection::Equisolid: return 21;
        case Projection::Stereographic: return 10;
        case Projection::Orthographic: return 8;
    }
    // This line is only reached by a value outside the four enumerators.
    return 2;
}

// Hugin's yaw 0 is the panorama's middle column, heading 180 of ours.
double HuginYaw(double heading) {
    // The result is folded into (-180, 180]: heading 0 gives fmod(-180) = -180, then 180; heading
    // 350 gives 170; heading 180 gives 0.
    double y = std::fmod(heading - 180.0, 360.0);
    if (y <= -180.0) y += 360.0;
    if (y > 180.0) y -= 360.0;
    return y;
}

}  // namespace

bool HuginProject(const SetTruth& set, const HuginCrop& crop, bool trueValues, std::string& text, std::string& error) {
    const int32_t N = crop.side;
    // The lens in the cropped picture: its centre off the crop's middle (Hugin's d, e: right
    // and down, pixels), f and the circle.
    Lens lens = set.lens;
    double d = 0, e = 0;
    if (trueValues) {
        // The true circle centre is measured from the crop's middle; the nominal start keeps d = e
        // = 0.
        d = set.lens.cx - crop.x - (N - 1) / 2.0;
        e = set.lens.cy - crop.y - (N - 1) / 2.0;
    } else {
        lens.projection = Projection::Equidistant;
        lens.fieldDeg = 185.0;
        // f is chosen so that 92.5 degrees, half of 185, lands on the detected radius.
        lens.f = crop.detectedRadius / LensRadius(lens.projection, lens.fieldDeg / 2.0 * kDeg);
        lens.vigA = lens.vigB = 0;
    }
    double v = 0;
    // v is the field across the N-pixel crop, which Hugin needs in place of f.
    if (!HuginFieldOfView(lens.projection, lens.f, N, v)) {
        error = std::string("Hugin cannot give a ") + ProjectionName(lens.projection) + " lens of f " + Num(lens.f) +
                " a picture " + std::to_string(N) + " pixels wide";
        return false;
    }
    // The crop circle leaves out the circle's soft edge: two pixels of the true circle, or a
    // twentieth of the detected one (a user draws it inside the visible circle; features on
    // the rim are the same in every picture and pull the shots onto each other).
    const double inner = trueValues ? CircleRadius(lens) - 2.0 : 0.95 * crop.detectedRadius;
    // The crop circle is centred on the lens centre, and its bounding box is rounded to whole
    // pixels for the S parameter.
    const double mx = (N - 1) / 2.0 + d, my = (N - 1) / 2.0 + e;
    const long left = std::lround(mx - inner), right = std::lround(mx + inner);
    const long top = std::lround(my - inner), bottom = std::lround(my + inner);
    // The darkening in Hugin's radius: 1 at the half diagonal of the picture.
    const double scale = (N / std::sqrt(2.0)) / (lens.f * LensRadius(lens.projection, kPi / 2.0));
    const double vb = lens.vigA * scale * scale, vc = lens.vigB * std::pow(scale, 4);

    std::ostringstream s;
    s << "# hugin project of a truth set (" << (trueValues ? "true values" : "nominal start") << ")\n";
    // The output is equirectangular (f2), 2N by N, covering 360 degrees.
    s << "p f2 w" << 2 * N << " h" << N << " v360 E0 R0 n\"TIFF_m c:LZW\"\n";
    s << "m i0\n\n";
    for (int k = 0; k < 3; ++k) {
        const ShotTruth& shot = set.shots[size_t(k)];
        // The nominal start uses headings 0, 120 and 240 with no pitch or roll.
        const double heading = trueValues ? shot.orientation.heading : 120.0 * k;
        const double pitch = trueValues ? shot.orientation.pitch : 0.0;
        // Hugin turns a picture the other way about its axis.
        const double roll = trueValues ? -shot.orientation.roll : 0.0;
        // Eev is -log2(exposure), so an exposure of 2 gives -1.
        const double ev = trueValues ? -std::log2(shot.exposure) : 0.0;
        s << "i w" << N << " h" << N << " f" << HuginLensType(lens.projection);
        // Only image 0 carries the lens values. Images 1 and 2 link every lens, shift and
        // vignetting parameter to image 0 with "=0".
        if (k == 0) {
            s << " v" << Num(v) << " Ra0 Rb0 Rc0 Rd0 Re0 a0 b0 c0 d" << Num(d) << " e" << Num(e) << " g0 t0 Va1 Vb"
              << Num(vb) << " Vc" << Num(vc) << " Vd0 Vx" << Num(d) << " Vy" << Num(e);
        } else {
            s << " v=0 Ra=0 Rb=0 Rc=0 Rd=0 Re=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0 Va=0 Vb=0 Vc=0 Vd=0 Vx=0 Vy=0";
        }
        // Adding 0.0 turns the -0 from -log2(1) into 0, so "Eev0" is written rather than "Eev-0".
        s << " Eev" << Num(ev + 0.0) << " Er1 Eb1 r" << Num(roll) << " p" << Num(pitch) << " y"
          << Num(HuginYaw(heading)) << " TrX0 TrY0 TrZ0 j0 Vm5 S" << left << "," << right << "," << top << "," << bottom
          << " n\"fish_000" << k + 1 << ".png\"\n";
    }
    s << "\nv\n";
    text = s.str();
    return true;
}

}  // namespace truth
