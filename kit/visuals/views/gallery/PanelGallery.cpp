// The device's control panel, drive, tab block and lists in the gallery, drawn from the sample
// displays and the sample finished runs at a fixed moment, so the pictures do not change from
// one run to the next.
#include <QPainter>

#include "kit/visuals/model/DeviceSamples.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/Controls.hpp"
#include "kit/visuals/views/device/DiskDrive.hpp"
#include "kit/visuals/views/device/FloppyLabelView.hpp"
#include "kit/visuals/views/device/TabBlock.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "kit/visuals/views/gallery/GalleryPiece.hpp"
#include "kit/visuals/views/lists/FinishedGroupedListView.hpp"
#include "kit/visuals/views/lists/FinishedListView.hpp"
#include "kit/visuals/views/lists/LogPanel.hpp"
#include "kit/visuals/views/lists/RunningListView.hpp"

namespace quorvel::gallery {
namespace {

using drawing::toQColor;

/// 2026-12-09 15:00 UTC, a Wednesday afternoon.
const Instant moment = Instant::fromUnixSeconds(1796828400);
// The calendar is fixed to UTC rather than the machine's own, so day groups and dates come out the
// same on every machine that renders the gallery.
const Calendar utc{"gregorian", "UTC", "en_US"};
// Every face is drawn this wide. One-column pieces are faceWidth + 40 = 456 wide, a 20-point
// margin each side. Two-column pieces are 2 * faceWidth + 60 = 892, with the second column at x =
// faceWidth + 40 = 456.
constexpr double faceWidth = 416;

// Labels a sample with one line of dim 9-point mono text, left-aligned and centred vertically in
// `frame`.
void caption(QPainter& painter, const QRectF& frame, const QString& text) {
    drawing::drawTextLine(painter, frame, text,
                          {Fonts::mono(false, 9), 0, toQColor(Tokens::dim), Qt::AlignLeft | Qt::AlignVCenter, 1});
}

// Stacks the cases down the piece, each a caption followed by a control panel. The panel's height
// comes from `Controls::height` at faceWidth, so the next caption can start below it.
void paintControls(QPainter& painter, const QRectF&) {
    struct Case {
        QString name;
        DeviceControls controls;
        bool alarm;
        bool acknowledgeable;
        std::optional<ControlsTarget> pressed;
    };
    // The captions say what each case is meant to show. The DeviceControls values are positional,
    // so their meaning depends on the field order in DeviceControls.
    const std::vector<Case> cases{
        {"defaults, nothing to acknowledge (SEEN IT at 40 %)", DeviceControls{}, false, false, std::nullopt},
        {"done: SEEN IT acid; CLAUDE off; TEST held", DeviceControls{0.5, false, true, false}, false, true,
         ControlsTarget::testAlarmKey},
        {"broke: SEEN IT red and held; FAILS ONLY on; VOL 38", DeviceControls{0.375, true, true, true}, true, true,
         ControlsTarget::seenItKey},
        {"volume 0 and 1.0 (readout widths)", DeviceControls{1.0, false, false, true}, false, true, std::nullopt},
    };
    // Traced for the first case: the caption sits at y 12 and the panel at y 32. The next caption
    // starts 22 points below that panel's bottom.
    double y = 12;
    for (const Case& sample : cases) {
        caption(painter, QRectF(20, y, faceWidth, 14), sample.name);
        y += 20;
        Controls controls;
        controls.controls = sample.controls;
        controls.alarm = sample.alarm;
        controls.acknowledgeable = sample.acknowledgeable;
        controls.pressedKey = sample.pressed;
        const QRectF frame(20, y, faceWidth, controls.height(faceWidth));
        controls.paint(painter, frame);
        y = frame.bottom() + 22;
    }
}

// Puts six faders side by side, 72 points apart (x = 20, 92, … 380), each with its readout
// underneath. The value 1.7 lies past 1.0, so the picture shows what Fader and its readout do with
// a value outside that range.
void paintFaders(QPainter& painter, const QRectF&) {
    double x = 20;
    for (const double value : {0.0, 0.25, 0.5, 0.824, 1.0, 1.7}) {
        Fader fader;
        fader.value = value;
        fader.paint(painter, QPointF(x, 16));
        caption(painter, QRectF(x - 6, 150, 60, 14), Fader::readout(value));
        x += 72;
    }
}

// Builds a drive from the named sample display at the fixed moment; reduce motion is off unless
// asked for.
DiskDrive drive(const std::string& sample, MotionClock clock, bool reduceMotion = false) {
    return DiskDrive{DeviceSamples::display(sample, moment), clock, reduceMotion, DriveMetrics::mac()};
}

// Each case pairs a drive with an offset in seconds. The drive is painted as it looks at moment +
// offset, so one motion clock gives several frames of the same animation.
void paintDrives(QPainter& painter, const QRectF&) {
    struct Case {
        QString name;
        DiskDrive drive;
        double at;
    };
    // This is a copy of the running sample with `live` cleared, built by hand because `drive()`
    // only takes a sample name.
    DeviceDisplay unlit = DeviceSamples::display("running", moment);
    unlit.live = false;
    // A done clock that has not finished. It is shared by the frames at 1.45, 1.55 and 1.7 s and
    // by the reduce-motion case.
    const MotionClock playing{MascotMotion::done, moment, false};
    const std::vector<Case> cases{
        {"running, live: acid LED, NO BABYSITTING", drive("running", {MascotMotion::running, moment, false}), 0},
        {"broke: red LED, NOT TODAY", drive("broke", {MascotMotion::broke, moment, false}), 0},
        {"not live: dark LED", DiskDrive{unlit, {MascotMotion::running, moment, false}, false, DriveMetrics::mac()}, 0},
        {"done at 1.45 s: floppy rising, CLICK", drive("done", playing), 1.45},
        {"done at 1.55 s", drive("done", playing), 1.55},
        {"done at 1.7 s: fully out, CLICK fading", drive("done", playing), 1.7},
        {"done finished: rest pose, no CLICK", drive("done", {MascotMotion::done, moment, true}), 9},
        {"done, reduce motion: out at once", drive("done", playing, true), 0.2},
    };
    // For the first case, the caption sits at y 12 and the drive at 12 + 31 = 43. Each following
    // case starts 14 points below the previous drive's height.
    double y = 12;
    for (const Case& sample : cases) {
        caption(painter, QRectF(20, y, faceWidth, 14), sample.name);
        y += 16 + 15;  // the risen floppy stands 15 points above the drive
        sample.drive.paint(painter, QPointF(20, y), moment.adding(sample.at));
        y += sample.drive.metrics.height + 14;
    }
}

// Covers a short name, a name too long for the label, and a name with a line break and a tab plus
// an empty second field. Each label shows its accessibility text to the right, and the rows are 44
// points apart.
void paintFloppyLabels(QPainter& painter, const QRectF&) {
    const std::vector<FloppyLabel> labels{
        {"TESSALOOM", "4M 12S"},
        {"A-VERY-LONG-PROJECT-NAME-INDEED", "1H 02M"},
        {"LINE\nBREAK\tTAB", ""},
    };
    double y = 12;
    for (const FloppyLabel& label : labels) {
        const FloppyLabelView view{label};
        view.paint(painter, QRectF(20, y, FloppyLabelView::width, FloppyLabelView::height));
        caption(painter, QRectF(124, y, 300, 32), view.accessibilityLabel());
        y += 44;
    }
}

// Copies the display into a tab block showing `tab`, with UTC dates. Tab height is 32 unless the
// caller asks otherwise; the phone variants ask for 40.
TabBlock block(const DeviceDisplay& display, ListTab tab, double tabHeight = 32) {
    TabBlock tabs(display);
    tabs.tab = tab;
    tabs.tabHeight = tabHeight;
    tabs.calendar = utc;
    return tabs;
}

// Makes one piece per sample name, each showing that sample's running tab and finished tab side by
// side. The name is copied into a std::string because the lambda is called long after this loop
// ends.
std::vector<GalleryPiece> sampleTabs() {
    std::vector<GalleryPiece> result;
    for (const std::string_view name : DeviceSamples::names) {
        const std::string sample(name);
        result.push_back(
            {"panel-tabs-" + sample, {2 * faceWidth + 60, 250}, [sample](QPainter& painter, const QRectF&) {
                 const DeviceDisplay display = DeviceSamples::display(sample, moment);
                 block(display, ListTab::running).paint(painter, QRectF(20, 16, faceWidth, 220));
                 block(display, ListTab::finished).paint(painter, QRectF(faceWidth + 40, 16, faceWidth, 220));
             }});
    }
    return result;
}

void paintTabVariants(QPainter& painter, const QRectF&) {
    // The counts are raised on a running sample so the SEE ALL caption can read 5 running and 12
    // finished.
    DeviceDisplay many = DeviceSamples::display("running", moment);
    many.runningCount = 5;
    many.finishedCount = 12;
    // An idle sample with its finished rows and count cleared, for the empty finished tab.
    DeviceDisplay empty = DeviceSamples::display("idle", moment);
    empty.finished.clear();
    empty.finishedCount = 0;

    TabBlock linked = block(many, ListTab::running, 40);
    // The handler does nothing; it is set so the block is painted with a see-all action present.
    linked.actions.onSeeAll = [](ListTab) {};
    caption(painter, QRectF(20, 4, faceWidth, 12), "phone: tab height 40, SEE ALL 5 RUNNING");
    linked.paint(painter, QRectF(20, 18, faceWidth, linked.height(faceWidth)));
    // The copy keeps the 40-point tab height and the handler; only the tab changes.
    TabBlock finished = linked;
    finished.tab = ListTab::finished;
    caption(painter, QRectF(faceWidth + 40, 4, faceWidth, 12), "phone: SEE ALL FINISHED");
    finished.paint(painter, QRectF(faceWidth + 40, 18, faceWidth, finished.height(faceWidth)));

    TabBlock sliding = block(many, ListTab::finished);
    // Shows the switch from the running tab to the finished tab at progress 0.5.
    sliding.transition = TabTransition{ListTab::running, ListTab::finished, 0.5};
    caption(painter, QRectF(20, 300, faceWidth, 12), "switching to FINISHED, half way");
    sliding.paint(painter, QRectF(20, 314, faceWidth, 220));
    caption(painter, QRectF(faceWidth + 40, 300, faceWidth, 12), "idle, nothing finished");
    block(empty, ListTab::finished).paint(painter, QRectF(faceWidth + 40, 314, faceWidth, 220));
}

void paintLists(QPainter& painter, const QRectF&) {
    const DeviceDisplay display = DeviceSamples::display("needsyou", moment);
    // Requires the needsyou sample to have at least one running row. The copied row gets a line
    // break, a tab, an overlong project, `onScreen` off and a start a minute after the moment.
    RunningRow outside = display.running.front();
    outside.id = "d";
    outside.project = "line\nbreak\tand a project name far too long to fit";
    outside.title = "title with\nnewline";
    outside.onScreen = false;
    outside.startedAt = moment.adding(60);
    std::vector<RunningRow> rows = display.running;
    rows.push_back(outside);
    const RunningListView running{rows, moment, {}};
    caption(painter, QRectF(20, 4, faceWidth, 12), "running list");
    running.paint(painter, QRectF(20, 18, faceWidth, running.height(faceWidth)));
    caption(painter, QRectF(20, 272, faceWidth, 12), "empty running list");
    const RunningListView none{{}, moment, {}};
    none.paint(painter, QRectF(20, 286, faceWidth, none.height(faceWidth)));

    // After the resize there are exactly four runs, padded with default runs if the sample has
    // fewer, so indices 2 and 3 are valid.
    std::vector<FinishedRun> runs = DeviceSamples::finishedRuns(moment);
    runs.resize(4);
    // A multi-line build log whose last line comes after twelve blank lines, far below the rest.
    runs[2].log = std::string(
                      "$ pnpm build\n> tsc -p .\nsrc/auth.ts(12,5): error TS2322: Type 'string' is not "
                      "assignable to type 'number'.\n\tat compile (node_modules/typescript/lib/tsc.js:1:1)\n") +
                  std::string(12, '\n') + "ELIFECYCLE Command failed with exit code 2.";
    runs[3].title.clear();
    FinishedListView finished{runs, moment, [](std::size_t) {}, {}, {}, utc};
    // The lambda captures the edited runs by value, so each index yields that run's own log. A run
    // without a log gets no panel.
    finished.logFor = [runs](std::size_t index) { return runs[index].log; };
    caption(painter, QRectF(faceWidth + 40, 4, faceWidth, 12), "finished list with a log; last run without a title");
    finished.paint(painter, QRectF(faceWidth + 40, 18, faceWidth, finished.height(faceWidth)));
}

void paintGroupedList(QPainter& painter, const QRectF&) {
    // Groups every sample run, with none trimmed, by UTC day relative to the moment.
    const FinishedGroupedListView grouped(DeviceSamples::finishedRuns(moment), moment, utc);
    grouped.paint(painter, QRectF(20, 16, faceWidth, grouped.height(faceWidth)));
}

// Piece names double as file names. The sizes are in points, and the per-sample tab pieces follow
// the fixed ones.
std::vector<GalleryPiece> panelPieces() {
    std::vector<GalleryPiece> result{
        {"panel-controls", {faceWidth + 40, 790}, paintControls},
        {"panel-faders", {460, 170}, paintFaders},
        {"panel-drives", {faceWidth + 40, 990}, paintDrives},
        {"panel-floppy-labels", {440, 140}, paintFloppyLabels},
        {"panel-tabs-variants", {2 * faceWidth + 60, 560}, paintTabVariants},
        {"panel-lists", {2 * faceWidth + 60, 460}, paintLists},
        {"panel-finished-grouped", {faceWidth + 40, 820}, paintGroupedList},
    };
    for (GalleryPiece& piece : sampleTabs()) result.push_back(std::move(piece));
    return result;
}

// This static object hands `panelPieces` to the gallery when the program starts.
const GalleryRegistration registration(panelPieces);

}  // namespace
}  // namespace quorvel::gallery
