/*
 * Lays out the drive from its metrics and paints it in layers: the plate and the mouth, then the
 * floppy clipped to the window above the slot, the lip over the floppy's lower end, and finally
 * the LED and the dymo label. The floppy's pose comes from the done motion, at the time since the
 * clock's start held to 0–3.2 s. `animates` and `nextRedraw` limit redraws to the stretch while
 * that motion plays and motion is not reduced.
 */
#include "kit/visuals/views/device/DiskDrive.hpp"

#include <algorithm>

#include <QPainter>

#include "kit/visuals/model/MotionSchedule.hpp"
#include "kit/visuals/model/PixelArt.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/FloppyLabelView.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/DymoLabel.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/PixelMapView.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

// Seconds of the done motion that are played; after that the pose holds the one at 3.2 s.
constexpr double doneSpan = 3.2;

}  // namespace

DiskDrive::Layout DiskDrive::layout() const {
    const double mouthX = metrics.mouthX();
    // The phone's drive sets its LED inside the plate and draws it a size larger.
    const double ledSize = metrics.ledX > 260 ? 9 : 10;
    return Layout{
        .plate = {0, metrics.plateY, metrics.plate.width(), metrics.plate.height()},
        .mouth = {mouthX, metrics.mouthY, metrics.mouth.width(), metrics.mouth.height()},
        .lip = {mouthX, metrics.inY, metrics.mouth.width(), metrics.lipHeight},
        .led = {metrics.ledX, metrics.ledY, ledSize, ledSize},
        .dymo = {metrics.dymoX, metrics.dymoY},
        .floppyWindow = {0, metrics.inY - metrics.rise, metrics.plate.width(), metrics.rise},
    };
}

QString DiskDrive::dymoText(bool broke) {
    return broke ? QStringLiteral("NOT TODAY") : QStringLiteral("NO BABYSITTING");
}

bool DiskDrive::animates() const {
    return display.floppyOut && !clock.finished && !reduceMotion && clock.motion == MascotMotion::done;
}

std::optional<MascotPose> DiskDrive::floppyPose(Instant date) const {
    if (!display.floppyOut) return std::nullopt;
    if (clock.finished || reduceMotion) return MascotPose::still(MascotMotion::done);
    if (clock.motion != MascotMotion::done) return MascotPose::compute(false, MascotMotion::done, 0);
    double elapsed = date.secondsSince(clock.start);
    // The `!(>=)` form also catches NaN, which a plain `< 0` would let through.
    if (!(elapsed >= 0)) elapsed = 0;  // before the start, or a clock that is not a number
    // A clock started 5 s ago gives the pose at 3.2 s; one started 1 s ago gives the pose at 1 s.
    return MascotPose::compute(false, MascotMotion::done, std::min(elapsed, doneSpan));
}

QRectF DiskDrive::floppyRect(const MascotPose& pose) const {
    // Centred on the plate. With `floppyOut` at 0 the top sits at `inY`, under the window, so none
    // of it shows; at 1 it sits at `inY - rise`, and the top `rise` points show.
    const double floppyX = (metrics.plate.width() - DriveMetrics::floppyWidth()) / 2;
    const double floppyY = metrics.inY - pose.floppyOut * metrics.rise;
    return {floppyX, floppyY, DriveMetrics::floppyWidth(), DriveMetrics::floppyHeight()};
}

QPointF DiskDrive::clickOrigin(const MascotPose& pose) const {
    const double floppyX = (metrics.plate.width() - DriveMetrics::floppyWidth()) / 2;
    // 8 points right of the floppy and 8 below the window's top, shifted by 0.6 of the pose's
    // click offset.
    return {floppyX + DriveMetrics::floppyWidth() + 8, metrics.inY - metrics.rise + 8 + 0.6 * pose.clickOffsetY};
}

std::optional<Instant> DiskDrive::nextRedraw(Instant after) const {
    if (!animates()) return std::nullopt;
    const MotionSchedule schedule(MascotMotion::done, clock.start, timelineScale);
    auto entries = schedule.entries(after);
    // Entries at exactly `after` are skipped, so asking at a change time returns the next change
    // rather than the same one.
    while (auto date = entries.next()) {
        if (*date > after) return date;
    }
    return std::nullopt;
}

QRectF DiskDrive::paintedBounds(double width) const {
    // Taking the min with 0 starts the bounds at the frame's top when the floppy never rises above
    // it; the height runs from that top down to the drive's bottom.
    const double top = std::min(0.0, metrics.inY - metrics.rise);
    return {0, top, width, metrics.height - top};
}

void DiskDrive::paint(QPainter& painter, QPointF origin, Instant date) const {
    paintBody(painter, origin);
    paintFront(painter, origin, date);
}

void DiskDrive::paintBody(QPainter& painter, QPointF origin) const {
    const Layout parts = layout();
    painter.save();
    painter.translate(origin);
    BevelSurface{
        Shape::continuousRoundedRectangle(6), Tokens::panel, Tokens::keyDepth, Bevel::raised(3), Tokens::ink, 2}
        .paint(painter, parts.plate);
    BevelSurface{
        Shape::continuousRoundedRectangle(5), Tokens::mouth, Tokens::keyDepth, Bevel::recessed(), std::nullopt, 2}
        .paint(painter, parts.mouth);
    painter.restore();
}

void DiskDrive::paintFront(QPainter& painter, QPointF origin, Instant date) const {
    paintMoving(painter, origin, date);
    paintFixtures(painter, origin);
}

void DiskDrive::paintMoving(QPainter& painter, QPointF origin, Instant date) const {
    const Layout parts = layout();
    painter.save();
    painter.translate(origin);
    if (const auto pose = floppyPose(date)) paintFloppy(painter, parts, *pose);
    // Filled after the floppy, so the lip covers the floppy where it leaves the mouth.
    painter.fillRect(parts.lip, drawing::toQColor(Tokens::mouth));
    painter.restore();
}

void DiskDrive::paintFixtures(QPainter& painter, QPointF origin) const {
    const Layout parts = layout();
    painter.save();
    painter.translate(origin);
    LED{display.live, display.broke ? Tokens::broke : Tokens::acid, parts.led.width()}.paint(painter, parts.led);
    const DymoLabel dymo{dymoText(display.broke).toStdString(), DymoLabel::Tape::ink, 9, 1.5};
    dymo.paint(painter, QRectF(parts.dymo, dymo.layoutSize()));
    painter.restore();
}

void DiskDrive::paintFloppy(QPainter& painter, const Layout& parts, const MascotPose& pose) const {
    // Drawn upside down, so the label end of the disk is the one that leads out of the slot.
    static const PixelMapView picture = [] {
        PixelArt::PixelMap rows = PixelArt::bigFloppy();
        std::reverse(rows.begin(), rows.end());
        return PixelMapView(std::move(rows), PixelArt::floppyPalette(), DriveMetrics::floppyCell);
    }();
    const QRectF floppy = floppyRect(pose);
    painter.save();
    // Intersecting keeps any clip the owner set, such as an area repaint, while holding the floppy
    // to the window.
    painter.setClipRect(parts.floppyWindow, Qt::IntersectClip);
    picture.paint(painter, floppy.topLeft());
    // The label is drawn inside the same clip, framed from the picture's top-left, so it rises
    // with the disk.
    FloppyLabelView{display.floppyLabel}.paint(painter, FloppyLabelView::frame(floppy.topLeft()));
    painter.restore();

    // Drawn after the restore, so CLICK is not held to the window. Its opacity is capped at 1 and
    // multiplied with the painter's current opacity.
    if (pose.clickOpacity > 0) {
        const drawing::TextStyle click{Fonts::pixel(20), 1.2, drawing::toQColor(Tokens::acid),
                                       Qt::AlignLeft | Qt::AlignTop, 1};
        const QString text = QStringLiteral("CLICK");
        painter.save();
        painter.setOpacity(painter.opacity() * std::min(pose.clickOpacity, 1.0));
        drawing::drawTextLine(painter, QRectF(clickOrigin(pose), drawing::naturalSize(text, click)), text, click);
        painter.restore();
    }
}

}  // namespace quorvel
