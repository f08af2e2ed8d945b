#include "kit/visuals/views/device/DriveMetrics.hpp"

#include <cmath>

#include "kit/visuals/model/PixelArt.hpp"

namespace quorvel {

const DriveMetrics& DriveMetrics::mac() {
    static const DriveMetrics metrics{
        .plate = {260, 34},
        .plateY = 34,
        .mouth = {128, 10},
        .mouthY = 46,
        .lipHeight = 4,
        .inY = 52,
        // The floppy picture is the big floppy map at 6 points a cell, and 70 % of it comes out.
        .rise = std::round(floppyHeight() * 0.7),
        .ledX = 280,
        .ledY = 46,
        .dymoX = 297.5,
        .dymoY = 40,
        .height = 76,
    };
    return metrics;
}

double DriveMetrics::floppyWidth() {
    static const double width = [] {
        const auto& map = PixelArt::bigFloppy();
        return map.empty() ? 0.0 : static_cast<double>(map.front().size()) * floppyCell;
    }();
    return width;
}

double DriveMetrics::floppyHeight() {
    static const double height = static_cast<double>(PixelArt::bigFloppy().size()) * floppyCell;
    return height;
}

}  // namespace quorvel
