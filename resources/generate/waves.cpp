// The sounds are made from sine partials, filtered noise and envelopes; each is short, so the
// embedded files stay small. A fixed seed makes every build produce the same bytes.
#include "waves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

Samples Silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// A tone with a short attack and exponential decay; `harm` adds a soft second partial.
void AddTone(Samples& s, double start, double dur, double freq, double amp, double decay = 6.0, double harm = 0.25) {
    const size_t a = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(dur * kRate);
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (dur - t) / 0.01);
        const double env = attack * std::max(0.0, release) * std::exp(-decay * t);
        s[a + i] += amp * env * (std::sin(2 * kPi * freq * t) + harm * std::sin(4 * kPi * freq * t));
    }
}

// A tone gliding from f0 to f1.
void AddSweep(Samples& s, double start, double dur, double f0, double f1, double amp) {
    const size_t a = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(dur * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = f0 + (f1 - f0) * t / dur;
        phase += 2 * kPi * f / kRate;
        const double env = std::min(1.0, t / 0.005) * std::min(1.0, (dur - t) / 0.02);
        s[a + i] += amp * env * std::sin(phase);
    }
}

// Low-passed noise shaped by an envelope function of time.
void AddNoise(Samples& s, double start, double dur, double amp, double smooth, std::mt19937& rng,
              const std::function<double(double)>& env) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const size_t a = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(dur * kRate);
    double y = 0, y2 = 0;
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
        y += smooth * (u(rng) - y);
        y2 += smooth * (y - y2);
        s[a + i] += amp * env(double(i) / kRate) * y2 * 3.0;
    }
}

bool WriteWave(const std::string& path, const Samples& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);  // byte rate
    u16(2);          // block align
    u16(16);         // bits
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (double v : s) {
        const double c = std::clamp(v, -1.0, 1.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32000))));
    }
    return std::fclose(f) == 0;
}

// The sea: surf noise swelling twice per loop; the ends are faded into each other so the
// loop has no click.
Samples Sea(std::mt19937& rng) {
    Samples s = Silence(4.0);
    AddNoise(s, 0, 4.0, 0.35, 0.08, rng, [](double t) { return 0.55 + 0.45 * std::sin(2 * kPi * t / 2.0 - kPi / 2); });
    AddNoise(s, 0, 4.0, 0.12, 0.5, rng, [](double t) { return 0.3 + 0.3 * std::sin(2 * kPi * t / 4.0); });
    const size_t fade = kRate / 4;
    for (size_t i = 0; i < fade; ++i) {
        const double w = double(i) / fade;
        s[i] = s[i] * w + s[s.size() - fade + i] * (1 - w);
    }
    s.resize(s.size() - fade);
    return s;
}

// One wave breaking: a swelling rush that crashes and drains away.
Samples Wave(std::mt19937& rng) {
    Samples s = Silence(1.6);
    AddNoise(s, 0, 1.6, 0.7, 0.25, rng,
             [](double t) { return t < 0.35 ? std::pow(t / 0.35, 2.0) : std::exp(-(t - 0.35) * 2.6); });
    AddNoise(s, 0.3, 1.3, 0.25, 0.7, rng, [](double t) { return std::exp(-t * 3.5); });
    return s;
}

}  // namespace

bool WriteAllWaves(const std::string& dir) {
    std::mt19937 rng(20240601u);
    struct Item {
        const char* name;
        Samples s;
    };
    std::vector<Item> items;

    items.push_back({"ocean0", Sea(rng)});
    items.push_back({"ocean1", Wave(rng)});

    {  // AUTO: a rising three-note figure, the compiler at work
        Samples s = Silence(0.65);
        AddTone(s, 0.00, 0.25, 523.25, 0.35);
        AddTone(s, 0.15, 0.25, 659.25, 0.35);
        AddTone(s, 0.30, 0.35, 783.99, 0.35);
        items.push_back({"auto", s});
    }
    {  // NAME: a soft two-note call
        Samples s = Silence(0.4);
        AddTone(s, 0.00, 0.2, 880.0, 0.3, 8);
        AddTone(s, 0.12, 0.28, 1174.66, 0.3, 8);
        items.push_back({"name", s});
    }
    {  // OK: a bright major-third ding
        Samples s = Silence(0.45);
        AddTone(s, 0.0, 0.45, 1046.5, 0.3, 7);
        AddTone(s, 0.0, 0.45, 1318.5, 0.22, 7);
        items.push_back({"ok", s});
    }
    {  // CONT: three quick blips, loading goes on
        Samples s = Silence(0.3);
        for (int i = 0; i < 3; ++i) AddTone(s, 0.09 * i, 0.06, 1400.0 + 200 * i, 0.25, 20);
        items.push_back({"cont", s});
    }
    {  // LOAD: two falling notes
        Samples s = Silence(0.35);
        AddTone(s, 0.0, 0.18, 987.77, 0.3, 9);
        AddTone(s, 0.14, 0.2, 739.99, 0.3, 9);
        items.push_back({"load", s});
    }
    {  // EXIT: a falling arpeggio
        Samples s = Silence(0.9);
        const double notes[] = {783.99, 659.25, 523.25, 392.0};
        for (int i = 0; i < 4; ++i) AddTone(s, 0.16 * i, 0.4, notes[i], 0.3, 5);
        items.push_back({"exit", s});
    }
    {  // MOUSE: a short dry click
        Samples s = Silence(0.04);
        AddNoise(s, 0, 0.04, 0.6, 0.9, rng, [](double t) { return std::exp(-t * 180); });
        AddTone(s, 0, 0.03, 2400.0, 0.2, 120, 0);
        items.push_back({"mouse", s});
    }
    {  // CONFIG: a rising glide
        Samples s = Silence(0.3);
        AddSweep(s, 0, 0.3, 500, 1500, 0.3);
        items.push_back({"config", s});
    }
    {  // TAGAIN: a low buzz, refused
        Samples s = Silence(0.3);
        for (int k = 1; k <= 7; k += 2) AddTone(s, 0, 0.3, 140.0 * k, 0.3 / k, 2, 0);
        items.push_back({"tagain", s});
    }
    {  // JOIN: a bubbling upward glide
        Samples s = Silence(0.5);
        for (int i = 0; i < 4; ++i) AddSweep(s, 0.1 * i, 0.12, 400 + 150 * i, 900 + 200 * i, 0.25);
        items.push_back({"join", s});
    }
    {  // MANUAL: two equal beeps
        Samples s = Silence(0.3);
        AddTone(s, 0.0, 0.1, 1200.0, 0.3, 10, 0.1);
        AddTone(s, 0.15, 0.1, 1200.0, 0.3, 10, 0.1);
        items.push_back({"manual", s});
    }
    {  // PUT: a wooden knock
        Samples s = Silence(0.15);
        AddTone(s, 0, 0.15, 320.0, 0.45, 30, 0.5);
        AddNoise(s, 0, 0.02, 0.3, 0.6, rng, [](double t) { return std::exp(-t * 200); });
        items.push_back({"put", s});
    }

    bool ok = true;
    for (const Item& it : items) ok = WriteWave(dir + "/" + it.name + ".wav", it.s) && ok;
    return ok;
}
