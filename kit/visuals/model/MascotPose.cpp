/*
 * Computes the mascot's pose for a motion at an elapsed time. localTime first wraps a looping
 * motion into its period and clamps a one-shot to its span. Each motion then sets the face from
 * time thresholds and reads keyframe tracks for offsets, rotation, flash, click, floppy and screen
 * values. With reduced motion, the still pose is used instead.
 */
#include "kit/visuals/model/MascotPose.hpp"

#include <cmath>

#include "kit/visuals/model/Track.hpp"

namespace quorvel {
namespace {

using PixelArt::Face;

// Each track is built once, on first use; function-local statics make that safe from any thread.
const Track& idleBob() {
    // A 3-second bob that reaches -4 at 1.5 s and returns to 0, matching idle's 3-second period.
    static const Track track({{0.0, 0, Easing::easeInOut}, {1.5, -4, Easing::easeInOut}, {3.0, 0, Easing::linear}});
    return track;
}

// Two hops to -12 within the first 0.6 s of needsYou's 2.4-second period.
const Track& needsYouHops() {
    static const Track track({{0.0, 0, Easing::easeOut},
                              {0.15, -12, Easing::easeIn},
                              {0.3, 0, Easing::easeOut},
                              {0.45, -12, Easing::easeIn},
                              {0.6, 0, Easing::linear}});
    return track;
}

// The keys end at 1.6 s of done's 3.2-second span: a dip to 6, a jump to -56, landing at 0.9 s,
// and a smaller bounce after 1.35 s.
const Track& doneHop() {
    static const Track track({{0.0, 0, Easing::easeIn},
                              {0.35, 6, Easing::easeOut},
                              {0.62, -56, Easing::easeIn},
                              {0.9, 0, Easing::easeOut},
                              {1.0, -8, Easing::linear},
                              {1.1, 0, Easing::linear},
                              {1.35, 0, Easing::easeOut},
                              {1.42, -10, Easing::easeIn},
                              {1.6, 0, Easing::linear}});
    return track;
}

// The shadow narrows to 0.6 at the top of the jump and overshoots to 1.06 on landing.
const Track& doneShadow() {
    static const Track track({{0.0, 1.0, Easing::easeOut},
                              {0.62, 0.6, Easing::easeIn},
                              {0.9, 1.06, Easing::easeOut},
                              {1.1, 1.0, Easing::linear}});
    return track;
}

// The click's fade peaks at 1.35 s and fades out by 1.8 s.
const Track& doneClickFade() {
    static const Track track({{0.0, 0, Easing::hold}, {1.35, 1.0, Easing::easeIn}, {1.8, 0, Easing::linear}});
    return track;
}

// The click rise and the floppy eject both start at 1.35 s, the time the click fade peaks.
const Track& doneClickRise() {
    static const Track track({{1.35, 0, Easing::easeOut}, {1.8, -18, Easing::linear}});
    return track;
}

const Track& doneEject() {
    static const Track track({{1.35, 0, Easing::easeOut}, {1.7, 1.0, Easing::linear}});
    return track;
}

// The flash peaks at 0.92 s, just after the hop lands at 0.9 s.
const Track& doneFlash() {
    static const Track track(
        {{0.0, 0, Easing::hold}, {0.86, 0, Easing::linear}, {0.92, 0.3, Easing::easeOut}, {1.25, 0, Easing::linear}});
    return track;
}

const Track& brokeJolt() {
    static const Track track({{0.0, 0, Easing::easeOut},
                              {0.15, -20, Easing::easeIn},
                              {0.3, 0, Easing::linear},
                              {1.4, 0, Easing::easeInOut},
                              {1.8, 8, Easing::linear}});
    return track;
}

// The rotation swings between about ±7 and settles to 0 between 0.3 s and 0.8 s, after the jolt.
const Track& brokeShake() {
    static const Track track({{0.3, 0, Easing::linear},
                              {0.38, -7, Easing::linear},
                              {0.46, 7, Easing::linear},
                              {0.54, -6, Easing::linear},
                              {0.62, 6, Easing::linear},
                              {0.7, -3, Easing::easeOut},
                              {0.8, 0, Easing::linear}});
    return track;
}

// The flash peaks at 0.35 s, at the start of the shake.
const Track& brokeFlash() {
    static const Track track(
        {{0.0, 0, Easing::linear}, {0.3, 0, Easing::linear}, {0.35, 0.35, Easing::easeOut}, {0.7, 0, Easing::linear}});
    return track;
}

const Track& crashFlicker() {
    static const Track track({{0.0, 1.0, Easing::hold},
                              {0.1, 0.1, Easing::hold},
                              {0.2, 1.0, Easing::hold},
                              {0.3, 0.1, Easing::hold},
                              {0.5, 0.1, Easing::easeOut},
                              {0.8, 1.0, Easing::linear}});
    return track;
}

// The motion's own time for an elapsed time: a loop's place in its period, a one-shot's place
// in its span. Times that are not finite land on a defined end rather than poisoning the pose.
double localTime(MascotMotion motion, double elapsed) {
    const double length = duration(motion);
    if (loops(motion)) {
        if (!std::isfinite(elapsed)) return 0;
        return std::fmod(elapsed, length);
    }
    if (std::isnan(elapsed) || elapsed <= 0) return 0;
    if (elapsed >= length) return length;
    return elapsed;
}

// 2.75 gives 0.75, so the scanline sweeps once each second.
double fractionalPart(double t) { return t - std::trunc(t); }

}  // namespace

// Done shows its floppy fully out, the final state of its eject track.
MascotPose MascotPose::still(MascotMotion motion) {
    MascotPose pose{baseFace(motion)};
    if (motion == MascotMotion::done) pose.floppyOut = 1;
    return pose;
}

MascotPose MascotPose::compute(bool reduceMotion, MascotMotion motion, double elapsed) {
    if (reduceMotion) return still(motion);
    const double t = localTime(motion, elapsed);
    MascotPose pose{baseFace(motion)};
    switch (motion) {
        case MascotMotion::idle:
            // Idle blinks in two short windows, 1.8–1.95 s and 2.1–2.2 s, of each 3-second loop.
            pose.face = (1.8 <= t && t < 1.95) || (2.1 <= t && t < 2.2) ? Face::blink : Face::happy;
            pose.offsetY = idleBob().value(t);
            break;
        case MascotMotion::running:
            pose.face = Face::working;
            // The face steps -1, 0, 1, 0 every half second; at t = 1.2 it is 1.
            pose.faceShift = t < 0.5 ? -1 : t < 1.0 ? 0 : t < 1.5 ? 1 : 0;
            pose.scanline = fractionalPart(t);
            break;
        case MascotMotion::longRun:
            pose.face = Face::shocked;
            pose.scanline = fractionalPart(t);
            break;
        case MascotMotion::done:
            // Done shows blink until 0.35 s, happy until 2.3 s, then wink.
            pose.face = t < 0.35 ? Face::blink : t < 2.3 ? Face::happy : Face::wink;
            pose.offsetY = doneHop().value(t);
            pose.shadowScaleX = doneShadow().value(t);
            pose.clickOpacity = doneClickFade().value(t);
            pose.clickOffsetY = doneClickRise().value(t);
            pose.floppyOut = doneEject().value(t);
            pose.flash = doneFlash().value(t);
            break;
        case MascotMotion::needsYou:
            pose.face = Face::shocked;
            pose.offsetY = needsYouHops().value(t);
            // The LED is on for the first 0.3 s of each 0.6 s: t = 0.7 gives 0.1, so it is on.
            pose.ledOn = std::fmod(t, 0.6) < 0.3;
            break;
        case MascotMotion::broke:
            // Broke shows the shocked face until the shake ends at 0.8 s.
            pose.face = t < 0.8 ? Face::shocked : Face::angry;
            pose.offsetY = brokeJolt().value(t);
            pose.rotation = brokeShake().value(t);
            pose.flash = brokeFlash().value(t);
            break;
        case MascotMotion::crashed:
            pose.face = Face::dead;
            pose.screenOn = crashFlicker().value(t);
            break;
        case MascotMotion::muted: pose.face = Face::sleepy; break;
    }
    return pose;
}

}  // namespace quorvel
