/*
 * Paints a disk drive from kept pictures when the painter's density allows it, and paints it whole
 * otherwise. The body picture (casing plus drive body) is made once per density. A fixtures
 * picture is painted over a copy of the body and kept while the display's live, broke and floppy
 * label stay the same. Each frame draws the fixtures picture with the moving parts over it. When
 * the floppy would put ink on the fixtures, the plain body is drawn instead and the drive's front
 * is painted over it; that check is probed once per look and remembered with the fixtures.
 */
#include "kit/visuals/views/device/DrivePictures.hpp"

#include <QPainter>

#include "kit/visuals/model/MotionSchedule.hpp"
#include "kit/visuals/views/device/ObliqueShell.hpp"
#include "kit/visuals/views/drawing/KeptPicture.hpp"

namespace quorvel {

// With no floppy pose every field is -1. Otherwise the look is 1 followed by entries 6, 7 and 8 of
// the pose's picture numbers at the drive's timeline scale, so two times with equal looks share
// one probe result.
DrivePictures::Look DrivePictures::look(const DiskDrive& drive, Instant time) {
    const std::optional<MascotPose> pose = drive.floppyPose(time);
    if (!pose) return {-1, -1, -1, -1};
    const MotionSchedule::PictureNumbers numbers = MotionSchedule::pictureNumbers(*pose, DiskDrive::timelineScale);
    return {1, numbers[6], numbers[7], numbers[8]};
}

void DrivePictures::paint(QPainter& painter, const DiskDrive& drive, QPointF origin, const QRectF& face,
                          const QRect& area, Instant time) {
    const double density = drawing::deviceDensity(painter);
    // At densities pictures are not kept for, the whole drive is painted straight each frame and
    // nothing is cached.
    if (!drawing::keepsPicturesAt(density)) {
        Casing::paint(painter, face);
        drive.paint(painter, origin, time);
        return;
    }
    const QPointF areaOrigin(area.topLeft());
    // A new density remakes the body, and the fixtures are dropped because they were painted over
    // a copy of the old body.
    if (body_.isNull() || body_.devicePixelRatio() != density) {
        body_ = drawing::clearPicture(area.size() * density, density);
        drawing::paintInto(body_, areaOrigin, area, [&](QPainter& body) {
            Casing::paint(body, face);
            drive.paintBody(body, origin);
        });
        fixtures_.reset();
    }
    const DeviceDisplay& display = drive.display;
    // A new Fixtures starts with an empty probe list, so a change of live, broke or label also
    // forgets every earlier probe result.
    if (!fixtures_ || fixtures_->live != display.live || fixtures_->broke != display.broke ||
        !(fixtures_->label == display.floppyLabel)) {
        Fixtures fixtures{display.live, display.broke, display.floppyLabel, body_.copy(), {}, {}};
        const auto paintFixtures = [&](QPainter& picture) { drive.paintFixtures(picture, origin); };
        drawing::paintInto(fixtures.image, areaOrigin, area, paintFixtures);
        // The fixtures are painted a second time on a clear picture so their ink can be measured
        // apart from the body's.
        QImage alone = drawing::clearPicture(body_.size(), density);
        drawing::paintInto(alone, areaOrigin, area, paintFixtures);
        const QRect ink = drawing::inkBounds(alone);
        // The ink box grows 2 pixels each side and is clipped to the picture; no ink gives an
        // empty rect.
        fixtures.ink = ink.isEmpty() ? QRect() : ink.adjusted(-2, -2, 2, 2) & body_.rect();
        fixtures_ = std::move(fixtures);
    }
    if (floppyReachesFixtures(drive, origin, area, time)) {
        painter.drawImage(area.topLeft(), body_);
        drive.paintFront(painter, origin, time);
    } else {
        painter.drawImage(area.topLeft(), fixtures_->image);
        drive.paintMoving(painter, origin, time);
    }
}

bool DrivePictures::floppyReachesFixtures(const DiskDrive& drive, QPointF origin, const QRect& area, Instant time) {
    const Look now = look(drive, time);
    for (const auto& [checked, reaches] : fixtures_->looksChecked) {
        if (checked == now) return reaches;
    }
    const QRect ink = fixtures_->ink;
    const double density = body_.devicePixelRatio();
    // The ink rect is in pixels, so its offset is divided by density: ink at (20, 10) at density 2
    // probes from 10, 5 points past the area's top-left.
    const bool reaches =
        drawing::putsInk(ink.size(), density, QPointF(area.topLeft()) + QPointF(ink.topLeft()) / density, area,
                         [&](QPainter& picture) { drive.paintMoving(picture, origin, time); });
    // Past 1024 looks nothing more is stored, and each new look is probed again on every call.
    if (fixtures_->looksChecked.size() < 1024) fixtures_->looksChecked.emplace_back(now, reaches);
    return reaches;
}

}  // namespace quorvel
