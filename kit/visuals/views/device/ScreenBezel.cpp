/*
 * Lays out and paints the device screen described in its header. `height` and `layout` work from
 * the same row heights and paddings, so the bezel that `layout` returns is `height` less
 * `bottomPadding`. The mascot's pose, the LED's blinking and the overlay come from
 * `MascotTimeline` at `time`, and each caller asks for them again, so nothing is kept between
 * calls. `paint` runs the plate, status row, mascot, headline and overlay steps in that order,
 * each drawing into the rectangles of one `Layout`.
 */
#include "kit/visuals/views/device/ScreenBezel.hpp"

#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "kit/engine/CopyBook.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/ScreenOverlay.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "kit/visuals/views/mascot/MascotTimeline.hpp"

namespace quorvel {
namespace {

// Left-aligned and centred vertically in the row, in the mono status font with tracking; only the
// colour varies between the project and the time.
drawing::TextStyle statusStyle(const Color& colour) {
    drawing::TextStyle style;
    style.font = Fonts::mono(true, ScreenBezel::statusSize);
    style.tracking = ScreenBezel::statusTracking;
    style.color = drawing::toQColor(colour);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

// The headline may scale down to `minimumHeadlineScale` of its size before it no longer fits its
// line.
drawing::TextStyle headlineStyle(const ScreenMetrics& metrics, const Color& colour) {
    drawing::TextStyle style;
    style.font = Fonts::pixel(metrics.headlineSize);
    style.color = drawing::toQColor(colour);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    style.minimumScale = ScreenBezel::minimumHeadlineScale;
    return style;
}

// Whichever is taller, the LED or a line of status text, so both fit in the row.
double statusRowHeight() {
    return std::max(ScreenBezel::ledSize, drawing::lineHeight(Fonts::mono(true, ScreenBezel::statusSize)));
}

// The taller of the mascot's square, 16 times its scale, and the column of two headline lines plus
// the detail line.
double mascotRowHeight(const ScreenMetrics& metrics) {
    const double column = metrics.line1Height + metrics.line2Height + DetailLine::height(ScreenBezel::detailSize);
    return std::max(16 * metrics.mascotScale, column);
}

DetailLine detailLine(const DeviceDisplay& display) {
    return DetailLine{display.detailMain, display.detailSuffix, ScreenBezel::detailSize};
}

}  // namespace

// Status row, row gap and mascot row, plus the screen and bezel paddings on both sides and the
// room under the bezel.
double ScreenBezel::height(const ScreenMetrics& metrics) {
    const double content = statusRowHeight() + metrics.rowSpacing + mascotRowHeight(metrics);
    return content + 2 * metrics.screenPadding.vertical + 2 * metrics.bezelPadding + bottomPadding;
}

ScreenBezel::Layout ScreenBezel::layout(QPointF topLeft, double width) const {
    Layout result;
    result.bezel = QRectF(topLeft, QSizeF(width, height(metrics) - bottomPadding));
    result.screen =
        result.bezel.adjusted(metrics.bezelPadding, metrics.bezelPadding, -metrics.bezelPadding, -metrics.bezelPadding);
    result.content = result.screen.adjusted(metrics.screenPadding.horizontal, metrics.screenPadding.vertical,
                                            -metrics.screenPadding.horizontal, -metrics.screenPadding.vertical);
    const QRectF& content = result.content;

    // Status row: LED, project (cut first), a gap of at least 8, the time at its natural width.
    const double rowHeight = statusRowHeight();
    // The LED is centred on the row's middle, while the text rectangles span the whole row height.
    const double rowCentre = content.top() + rowHeight / 2;
    result.led = QRectF(content.left(), rowCentre - ledSize / 2, ledSize, ledSize);
    result.eventTimeText = eventTimeText();
    const QString& time = result.eventTimeText;
    // Without an event time, the width is 0, so the time rectangle is empty at the content's right
    // edge.
    const double timeWidth = time.isEmpty() ? 0 : drawing::naturalWidth(time, statusStyle(Tokens::dim));
    result.eventTime = QRectF(content.right() - timeWidth, content.top(), timeWidth, rowHeight);
    const double projectLeft = result.led.right() + statusSpacing;
    // The spacer between them (at least 8) has the row's spacing on both sides.
    const double projectRight = result.eventTime.left() - 3 * statusSpacing;
    // Clamped, so a time that leaves no room gives the project a zero width rather than a negative
    // one.
    result.project = QRectF(projectLeft, content.top(), std::max(0.0, projectRight - projectLeft), rowHeight);

    // Mascot row, centred vertically: mascot, then the text column.
    const double heroTop = content.top() + rowHeight + metrics.rowSpacing;
    const double heroHeight = mascotRowHeight(metrics);
    const double side = 16 * metrics.mascotScale;
    // The mascot and the text column are each centred in the row; the taller of the two sets the
    // row height, so its offset is 0.
    result.mascot = QRectF(content.left(), heroTop + (heroHeight - side) / 2, side, side);
    const double columnLeft = result.mascot.right() + metrics.heroSpacing;
    const double columnWidth = std::max(0.0, content.right() - columnLeft);
    const double detailHeight = DetailLine::height(detailSize);
    const double columnHeight = metrics.line1Height + metrics.line2Height + detailHeight;
    const double columnTop = heroTop + (heroHeight - columnHeight) / 2;
    result.line1 = QRectF(columnLeft, columnTop, columnWidth, metrics.line1Height);
    // The three text lines are stacked with no gaps, each starting at the bottom of the line
    // above.
    result.line2 = QRectF(columnLeft, result.line1.bottom(), columnWidth, metrics.line2Height);
    result.detail = QRectF(columnLeft, result.line2.bottom(), columnWidth, detailHeight);
    return result;
}

AnimatedMascot ScreenBezel::mascot() const {
    const MascotPose pose = MascotTimeline::pose(display.motion, clock, reduceMotion, metrics.mascotScale, time);
    // `fading` applies the reduce-motion cross-fade when `faceFade` is set.
    return AnimatedMascot{pose, metrics.mascotScale, display.broke, reduceMotion, metrics.headroom}.fading(faceFade,
                                                                                                           time);
}

LED ScreenBezel::led() const {
    bool on = display.live;
    // The blinking applies only while the display is live, so a display that is not live keeps the
    // LED off whatever the pose.
    if (on && display.motion == MascotMotion::needsYou && MascotTimeline::runs(display.motion, clock, reduceMotion)) {
        on = MascotTimeline::pose(display.motion, clock, reduceMotion, metrics.mascotScale, time).ledOn;
    }
    // The colour follows `broke` even when the LED is off.
    return LED{on, display.broke ? Tokens::broke : Tokens::acid, ledSize};
}

QString ScreenBezel::eventTimeText() const {
    if (!display.eventTime) return {};
    // Relative to the display's own `now`, not to `time`.
    return QString::fromStdString(CopyBook::finishedTime(*display.eventTime, display.now));
}

QString ScreenBezel::rowLabel(const AnimatedMascot& mascot, const DeviceDisplay& display) {
    // The mascot's label always comes first; headline lines and the detail are added only when
    // they are not empty, and each is passed through `singleLine`.
    QStringList parts{mascot.accessibilityLabel()};
    for (const std::string& text : {display.headline.line1, display.headline.line2, display.detail()}) {
        if (!text.empty()) parts.push_back(drawing::singleLine(QString::fromStdString(text)));
    }
    return parts.join(QStringLiteral(", "));
}

// Works out the mascot's pose at `time`, as the paint does.
QString ScreenBezel::accessibilityLabel() const { return rowLabel(mascot(), display); }

bool ScreenBezel::showsOverlay() const { return MascotTimeline::overlayRuns(display.motion, clock, reduceMotion); }

void ScreenBezel::paint(QPainter& painter, const Layout& layout) const {
    paintPlate(painter, layout);
    paintStatusRow(painter, layout);
    paintMascot(painter, layout);
    paintHeadline(painter, layout);
    // The overlay is painted last, so its flash and dimming cover everything else on the glass.
    paintOverlay(painter, layout);
}

// Static and based on the layout alone, so its picture does not change with the display or the
// pose.
void ScreenBezel::paintPlate(QPainter& painter, const Layout& layout) {
    BevelSurface{Shape::roundedRectangle(10), Tokens::panel, Tokens::keyDepth,
                 Bevel::raised(bezelDepth),   Tokens::ink,   2}
        .paint(painter, layout.bezel);
    BevelSurface{
        Shape::continuousRoundedRectangle(6), Tokens::screen, Tokens::keyDepth, Bevel::recessed(), Tokens::ink, 2}
        .paint(painter, layout.screen);
}

void ScreenBezel::paintStatusRow(QPainter& painter, const Layout& layout) const {
    led().paint(painter, layout.led);
    drawing::drawTextLine(painter, layout.project, drawing::singleLine(QString::fromStdString(display.project)),
                          statusStyle(Tokens::mascotWhite));
    // Skipped when there is no time text, because its rectangle then has a width of 0.
    if (layout.eventTime.width() > 0) {
        // Half a point of slack past the measured natural width, so the text is laid out in
        // slightly more room than it measured.
        drawing::drawTextLine(painter, layout.eventTime.adjusted(0, 0, 0.5, 0), layout.eventTimeText,
                              statusStyle(Tokens::dim));
    }
}

void ScreenBezel::paintMascot(QPainter& painter, const Layout& layout) const {
    mascot().paint(painter, layout.mascot.topLeft());
}

void ScreenBezel::paintHeadline(QPainter& painter, const Layout& layout) const {
    drawing::drawTextLine(painter, layout.line1, QString::fromStdString(display.headline.line1),
                          headlineStyle(metrics, Tokens::mascotWhite));
    drawing::drawTextLine(painter, layout.line2, QString::fromStdString(display.headline.line2),
                          headlineStyle(metrics, display.headlineAlarm ? Tokens::broke : Tokens::acid));
    detailLine(display).paint(painter, layout.detail);
}

void ScreenBezel::paintOverlay(QPainter& painter, const Layout& layout) const {
    if (!showsOverlay()) return;
    // The same pose rule as the mascot's, evaluated again at `time`.
    const MascotPose pose = MascotTimeline::pose(display.motion, clock, reduceMotion, metrics.mascotScale, time);
    ScreenOverlay{pose, display.motion}.paint(painter, layout.screen);
}

}  // namespace quorvel
