/*
 * Builds a design reference sheet of mascot faces and bodies, type samples, bevelled keys, LEDs,
 * Dymo labels and colour tokens. Every piece is an Item that carries its measured size and a
 * closure painting it into a frame of that size. row and column nest Items and place each at its
 * own size from the frame's top-left. sheet assembles the whole tree from the swatches, and size
 * and paint both rebuild it the same way, so the painted sheet fills exactly the size reported.
 */
#include "kit/visuals/views/drawing/DesignSheetView.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "generated/AppVersion.hpp"
#include "kit/visuals/model/PixelArt.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/DymoLabel.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/PixelMapView.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"

namespace quorvel {
namespace {

// The margin around the content on every side of the sheet.
constexpr double sheetPadding = 32;
// The gap between the sheet's top-level rows.
constexpr double rowSpacing = 28;
// The gap between a section's title and its content.
constexpr double sectionSpacing = 12;

// A laid-out piece of the sheet: its size and how it paints into a frame of that size.
struct Item {
    // The frame paint receives is expected to have this size; containers place children by it and
    // never stretch them.
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> paint;
};

// Where an item sits across a stack's axis: for a row, top, middle or bottom; for a column, left,
// centre or right.
enum class Cross { leading, centre, trailing };

// `free` is the stack's cross extent minus the item's; for example, 10 free points place an item
// at 0, 5 or 10.
double place(Cross alignment, double free) {
    switch (alignment) {
        case Cross::leading: return 0;
        case Cross::centre: return free / 2;
        case Cross::trailing: return free;
    }
    return 0;
}

// Along the axis, sizes add up with `spacing` between neighbours; across it, the largest item sets
// the extent. For example, in a row with spacing 8 of items 40x20 and 50x30, the row is 98x30 and,
// centred, the first item sits at y 5. The closure takes ownership of the children and ignores the
// frame's size, laying them out from its top-left by their own sizes.
Item stack(std::vector<Item> items, double spacing, Cross alignment, bool horizontal) {
    double along = 0;
    double across = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const QSizeF size = items[index].size;
        // Spacing is added only before the second and later items, so one item has no gap and an
        // empty stack measures 0 by 0.
        along += (horizontal ? size.width() : size.height()) + (index > 0 ? spacing : 0);
        across = std::max(across, horizontal ? size.height() : size.width());
    }
    const QSizeF total = horizontal ? QSizeF(along, across) : QSizeF(across, along);
    return Item{total, [items = std::move(items), spacing, alignment, horizontal, across](QPainter& painter,
                                                                                          const QRectF& frame) {
                    double offset = 0;
                    for (const Item& item : items) {
                        const QSizeF size = item.size;
                        const double free = across - (horizontal ? size.height() : size.width());
                        const QPointF at = horizontal ? QPointF(offset, place(alignment, free))
                                                      : QPointF(place(alignment, free), offset);
                        item.paint(painter, QRectF(frame.topLeft() + at, size));
                        // The spacing added after the last item is never used, since the loop
                        // ends.
                        offset += (horizontal ? size.width() : size.height()) + spacing;
                    }
                }};
}

Item row(std::vector<Item> items, double spacing, Cross alignment) {
    return stack(std::move(items), spacing, alignment, true);
}
Item column(std::vector<Item> items, double spacing, Cross alignment) {
    return stack(std::move(items), spacing, alignment, false);
}

// Measured at the line's natural size and drawn centred in its frame with the given tracking.
Item text(const QString& words, const QFont& font, const Color& colour, double tracking = 0) {
    drawing::TextStyle style{font, tracking, drawing::toQColor(colour), Qt::AlignCenter, 1};
    return Item{drawing::naturalSize(words, style), [words, style](QPainter& painter, const QRectF& frame) {
                    drawing::drawTextLine(painter, frame.adjusted(0, 0, 0.5, 0), words, style);
                }};
}

// The mascot paints from the frame's top-left at the view's own size.
Item mascot(PixelArt::Face face, double scale, bool broke = false) {
    const MascotView view{face, scale, broke, 0, false};
    return Item{view.size(), [view](QPainter& painter, const QRectF& frame) { view.paint(painter, frame.topLeft()); }};
}

Item dymo(const std::string& words, DymoLabel::Tape tape, double size) {
    const DymoLabel label{words, tape, size, std::nullopt};
    return Item{label.layoutSize(), [label](QPainter& painter, const QRectF& frame) { label.paint(painter, frame); }};
}

// The bevel fills the whole frame and any content is centred in it at its own size. The depth
// layer of a raised bevel paints below the frame, so the caller has to leave room for it.
Item surface(const BevelSurface& bevel, QSizeF size, std::optional<Item> content = std::nullopt) {
    return Item{size, [bevel, content](QPainter& painter, const QRectF& frame) {
                    bevel.paint(painter, frame);
                    if (content) {
                        const QSizeF inner = content->size;
                        content->paint(painter,
                                       QRectF(frame.center() - QPointF(inner.width() / 2, inner.height() / 2), inner));
                    }
                }};
}

// A raised key of the sheet: the legend padded 16 left and right, 44 high, 5 points of room
// below for its depth.
Item raisedKey(const QString& legend, const Color& legendColour, const Color& fill, const Color& depth) {
    // The legend is padded 16 on each side, so a legend 100 wide makes a face 132 by 44.
    Item words = text(legend, Fonts::pixel(24), legendColour, 0.96);
    const QSizeF face(words.size.width() + 32, 44);
    Item key =
        surface(BevelSurface{Shape::continuousRoundedRectangle(7), fill, depth, Bevel::raised(5), Tokens::ink, 2}, face,
                std::move(words));
    // The Item is 5 taller than the face, matching Bevel::raised(5), so the depth layer stays
    // within the item's room and the next row does not overlap it. The face itself is painted at
    // its own 44-high size.
    return Item{QSizeF(face.width(), face.height() + 5), [key](QPainter& painter, const QRectF& frame) {
                    key.paint(painter, QRectF(frame.topLeft(), key.size));
                }};
}

Item led(bool on) {
    const LED lamp{on, Tokens::acid, 8};
    return Item{QSizeF(8, 8), [lamp](QPainter& painter, const QRectF& frame) { lamp.paint(painter, frame); }};
}

// A 52 by 36 colour chip outlined in ink, with the token's name centred 4 points below it.
Item swatch(const DesignSheetView::Swatch& entry) {
    Item chip{QSizeF(52, 36), [colour = entry.color](QPainter& painter, const QRectF& frame) {
                  const QPainterPath shape = Shape::continuousRoundedRectangle(3).in(frame);
                  painter.save();
                  painter.setRenderHint(QPainter::Antialiasing, true);
                  painter.fillPath(shape, drawing::toQColor(colour));
                  painter.restore();
                  drawing::strokePath(painter, shape, drawing::toQColor(Tokens::ink), 1);
              }};
    return column({std::move(chip), text(QString::fromStdString(entry.label), Fonts::mono(false, 9), Tokens::dim)}, 4,
                  Cross::centre);
}

// The title sits above the content, left-aligned, sectionSpacing apart.
Item section(const std::string& title, Item content) {
    return column({text(QString::fromStdString(title), Fonts::mono(true, 11), Tokens::dim, 1.5), std::move(content)},
                  sectionSpacing, Cross::leading);
}

// The five sections take sectionTitles()[0] to [4] in order, so that list and these indices have
// to change together. The first row, which has no title, shows the mascot, the wordmark and the
// model label.
Item sheet(const std::vector<DesignSheetView::Swatch>& swatches) {
    const std::vector<std::string> titles = DesignSheetView::sectionTitles();
    std::vector<Item> rows;
    rows.push_back(
        row({mascot(PixelArt::Face::zero, 4), text(QStringLiteral("QUORVEL"), Fonts::pixel(64), Tokens::acid),
             dymo(Quorvel::modelLabel(), DymoLabel::Tape::ink, 11)},
            16, Cross::centre));

    std::vector<Item> faces;
    for (const PixelArt::Face face : PixelArt::allFaces) {
        // Each face is captioned with its raw value in upper case.
        const QString name =
            QString::fromUtf8(PixelArt::rawValue(face).data(), static_cast<int>(PixelArt::rawValue(face).size()))
                .toUpper();
        faces.push_back(column({mascot(face, 6), text(name, Fonts::mono(true, 10), Tokens::dim)}, 6, Cross::centre));
    }
    rows.push_back(section(titles[0], row(std::move(faces), 18, Cross::centre)));

    std::vector<Item> bodies;
    bodies.push_back(mascot(PixelArt::Face::angry, 6, true));
    const PixelMapView floppy(PixelArt::floppy(), PixelArt::floppyPalette(), 6);
    bodies.push_back(
        Item{floppy.size(), [floppy](QPainter& painter, const QRectF& frame) { floppy.paint(painter, frame); }});
    for (const double scale : {3.0, 4.0, 5.0, 8.0}) bodies.push_back(mascot(PixelArt::Face::happy, scale));
    // In a row, Cross::trailing puts the bottoms of the differently scaled bodies on one line.
    rows.push_back(section(titles[1], row(std::move(bodies), 18, Cross::trailing)));

    rows.push_back(section(
        titles[2],
        column({text(QStringLiteral("DONE."), Fonts::pixel(58), Tokens::mascotWhite),
                text(QStringLiteral("GO LOOK."), Fonts::pixel(58), Tokens::acid),
                text(QStringLiteral("LIVE  TERMINAL 03"), Fonts::mono(true, 11), Tokens::dim, 1),
                text(QStringLiteral("refactor auth flow · 4m 12s"), Fonts::mono(false, 13), Tokens::mascotWhite)},
               6, Cross::leading)));

    std::vector<Item> samples;
    samples.push_back(raisedKey(QStringLiteral("TEST THE ALARM"), Tokens::mascotWhite, Tokens::panel, Tokens::side));
    samples.push_back(raisedKey(QStringLiteral("SEEN IT"), Tokens::ink, Tokens::acid, Tokens::acidDeep));
    samples.push_back(raisedKey(QStringLiteral("SEEN IT"), Tokens::ink, Tokens::broke, Tokens::brokeDeep));
    // A pressed key and a recessed screen show the two non-raised bevels; neither leaves extra
    // room below, since their depth layer moves down only 1 point.
    samples.push_back(surface(BevelSurface{Shape::continuousRoundedRectangle(6), Tokens::panel, Tokens::keyDepth,
                                           Bevel::pressed(), Tokens::ink, 2},
                              QSizeF(70, 44), text(QStringLiteral("ON"), Fonts::mono(true, 10), Tokens::dim)));
    samples.push_back(surface(BevelSurface{Shape::continuousRoundedRectangle(6), Tokens::screen, Tokens::keyDepth,
                                           Bevel::recessed(), std::nullopt, 2},
                              QSizeF(120, 44)));
    samples.push_back(led(true));
    samples.push_back(led(false));
    samples.push_back(dymo("THE SETLIST", DymoLabel::Tape::ink, 11));
    samples.push_back(dymo("NO BABYSITTING", DymoLabel::Tape::acid, 11));
    rows.push_back(section(titles[3], row(std::move(samples), 20, Cross::centre)));

    std::vector<Item> chips;
    // One chip per swatch; no swatches give an empty row of size 0 by 0 under its title.
    for (const auto& entry : swatches) chips.push_back(swatch(entry));
    rows.push_back(section(titles[4], row(std::move(chips), 8, Cross::centre)));

    // The rows stack top to bottom, left-aligned, rowSpacing apart.
    return column(std::move(rows), rowSpacing, Cross::leading);
}

}  // namespace

// Thirteen labelled tokens, shown in this order on the sheet.
std::vector<DesignSheetView::Swatch> DesignSheetView::defaultSwatches() {
    return {{"ink", Tokens::ink},
            {"chassis", Tokens::chassis},
            {"panel", Tokens::panel},
            {"side", Tokens::side},
            {"top", Tokens::top},
            {"inset", Tokens::inset},
            {"screen", Tokens::screen},
            {"acid", Tokens::acid},
            {"acidDeep", Tokens::acidDeep},
            {"mascotWhite", Tokens::mascotWhite},
            {"dim", Tokens::dim},
            {"broke", Tokens::broke},
            {"brokeDeep", Tokens::brokeDeep}};
}

// The order matches the indices sheet reads.
std::vector<std::string> DesignSheetView::sectionTitles() {
    return {"FACES · SCALE 6", "BROKE BODY · FLOPPY · SCALES 3 4 5 8", "TYPE", "BEVELS · KEYS · LEDS · DYMO",
            "COLOUR TOKENS"};
}

QSizeF DesignSheetView::size() const {
    const QSizeF content = sheet(swatches).size;
    // The size is rounded up to whole points; for example, content 1000.3 wide gives 1000.3 + 64,
    // so 1065 after rounding up.
    return {std::ceil(content.width() + 2 * sheetPadding), std::ceil(content.height() + 2 * sheetPadding)};
}

// The tree is rebuilt the same way as in size. The background fills that same rounded-up area in
// chassis, and the content is painted inset by the padding.
void DesignSheetView::paint(QPainter& painter) const {
    const Item content = sheet(swatches);
    const QSizeF whole(std::ceil(content.size.width() + 2 * sheetPadding),
                       std::ceil(content.size.height() + 2 * sheetPadding));
    painter.fillRect(QRectF(QPointF(0, 0), whole), drawing::toQColor(Tokens::chassis));
    content.paint(painter, QRectF(QPointF(sheetPadding, sheetPadding), content.size));
}

}  // namespace quorvel
