/*
 * Plays embedded wave sounds through one process-wide Player that holds a cache of effects, the
 * effect now playing, the device probe and a test observer. Start is the common path: it stops the
 * current sound, checks the resource, tells the observer, and plays only when an audio output
 * exists. PlaySound can then wait for the end in a nested event loop. The timer bounding that wait
 * is derived from the wave header's length.
 */
#include "desktop/platform/sound.h"

#include <QAudioDevice>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "desktop/app.h"

namespace rr {
namespace {

struct Player {
    // The audio outputs are queried only once per run; HaveDevice caches the answer here.
    bool probed = false;
    bool haveDevice = false;
    QHash<QString, QSoundEffect*> effects;  // created on first use, live for the run
    // The effect last started; Start and StopCurrent stop it before it is replaced or cleared.
    QSoundEffect* current = nullptr;
    std::function<void(const QString&, bool)> observer;
};

Player& ThePlayer() {
    static Player p;
    return p;
}

// Callers pass lower-case names, e.g. "ok" gives ":/sounds/ok.wav".
QString ResourcePath(const QString& lowerName) { return QStringLiteral(":/sounds/%1.wav").arg(lowerName); }

bool HaveDevice() {
    Player& p = ThePlayer();
    if (!p.probed) {
        p.probed = true;
        p.haveDevice = !QMediaDevices::audioOutputs().isEmpty();
    }
    return p.haveDevice;
}

// Duration of a PCM wave file from its header (milliseconds), 0 when unreadable.
int WaveDurationMs(const QString& path) {
    // Reads the canonical 44-byte header: the byte rate is at offset 28 and the data size at 40,
    // both little-endian.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray h = f.read(44);
    if (h.size() < 44 || !h.startsWith("RIFF")) return 0;
    auto u32 = [&](int at) {
        return quint32(quint8(h[at])) | quint32(quint8(h[at + 1])) << 8 | quint32(quint8(h[at + 2])) << 16 |
               quint32(quint8(h[at + 3])) << 24;
    };
    const quint32 byteRate = u32(28);
    const quint32 dataSize = u32(40);
    // The product is widened to 64 bits, since dataSize * 1000 can overflow 32 bits. Example:
    // 441000 bytes at 88200 bytes/s gives 5000 ms. A zero rate gives 0 rather than dividing.
    return byteRate ? int(qint64(dataSize) * 1000 / byteRate) : 0;
}

void StopCurrent() {
    Player& p = ThePlayer();
    if (p.current) p.current->stop();
    p.current = nullptr;
}

// Starts the sound; returns the effect playing it, or null when nothing plays.
QSoundEffect* Start(const QString& lowerName, bool loop) {
    Player& p = ThePlayer();
    // Stopping comes before the existence check, so an unknown name still silences the current
    // sound.
    StopCurrent();
    const QString path = ResourcePath(lowerName);
    if (!QFile::exists(path)) {
        if (p.observer) p.observer(QString(), false);
        return nullptr;
    }
    // The observer runs before the device check, so it sees sounds even without an audio output.
    if (p.observer) p.observer(lowerName, loop);
    if (!HaveDevice()) return nullptr;
    // This is a reference into the hash entry, null on first use of a name and filled in below.
    // Entries are never removed.
    QSoundEffect*& fx = p.effects[lowerName];
    if (!fx) {
        fx = new QSoundEffect();
        // Gives "qrc:/sounds/<name>.wav", the URL form of the resource path.
        fx->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    // Set on every start, since one cached effect may be played once at one time and looped at
    // another.
    fx->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    fx->play();
    p.current = fx;
    return fx;
}

}  // namespace

void PlaySound(App& app, const char* name, bool wait, bool force) {
    if (!force && app.settings.live.soundOff == 1) return;
    const QString lower = QString::fromLatin1(name).toLower();
    QSoundEffect* fx = Start(lower, false);
    if (!wait || !fx) return;
    // Wait for the end without taking user input meanwhile; the wave's own length bounds the
    // wait in case the device never reports the end.
    const int limit = WaveDurationMs(ResourcePath(lower)) + 1500;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A stop reported while the effect is still loading does not end the wait.
    auto conn = QObject::connect(fx, &QSoundEffect::playingChanged, &loop, [&] {
        if (!fx->isPlaying() && fx->status() != QSoundEffect::Loading) loop.quit();
    });
    auto conn2 = QObject::connect(fx, &QSoundEffect::statusChanged, &loop, [&] {
        if (fx->status() == QSoundEffect::Error) loop.quit();
    });
    guard.start(limit);
    // The loop is entered only while an end can still arrive; otherwise exec would wait for the
    // guard timer.
    if (fx->isPlaying() || fx->status() == QSoundEffect::Loading || fx->status() == QSoundEffect::Null)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The effect outlives this call and the lambdas capture locals by reference, so both
    // connections must go.
    QObject::disconnect(conn);
    QObject::disconnect(conn2);
}

// Ignores soundOff and returns at once.
void PlaySoundLoop(const char* name) { Start(QString::fromLatin1(name).toLower(), true); }

void StopSound() {
    StopCurrent();
    if (ThePlayer().observer) ThePlayer().observer(QString(), false);
}

bool SoundExists(const char* name) { return QFile::exists(ResourcePath(QString::fromLatin1(name).toLower())); }

void SetSoundObserver(std::function<void(const QString& name, bool loop)> observer) {
    ThePlayer().observer = std::move(observer);
}

}  // namespace rr
