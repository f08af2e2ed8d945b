// views_gallery <folder> [scale] [name-part]: renders every gallery piece (or those whose name
// contains name-part) to <folder>/<name>.png at the scale (default 2) on the offscreen platform.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/gallery/GalleryPiece.hpp"

namespace quorvel::gallery {

// A function-local static is built on first use, so registration objects in other files can add to
// it whatever order static objects are initialised in.
std::vector<GalleryPiece>& pieces() {
    static std::vector<GalleryPiece> registered;
    return registered;
}

// Calls `make` once and moves its pieces onto the end of the list.
GalleryRegistration::GalleryRegistration(std::vector<GalleryPiece> (*make)()) {
    for (GalleryPiece& piece : make()) pieces().push_back(std::move(piece));
}

}  // namespace quorvel::gallery

int main(int argc, char** argv) {
    using namespace quorvel;
    if (argc < 2) {
        std::fprintf(stderr, "usage: views_gallery <folder> [scale] [name-part]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // `atof` returns 0 for text that is not a number, and the range check below then rejects it. A
    // NaN also fails that check, because every comparison with it is false.
    const double scale = argc > 2 ? std::atof(argv[2]) : 2.0;
    const std::string filter = argc > 3 ? argv[3] : "";
    if (!(scale > 0 && scale <= 8)) {
        std::fprintf(stderr, "views_gallery: the scale must be above 0 and at most 8\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps references to argc and argv, so both live as long as the application.
    // Only the program name is passed, so the folder, scale and filter never reach Qt's own option
    // parsing.
    int qtArgc = 1;
    char name[] = "views_gallery";
    char* qtArgv[] = {name, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    if (!Fonts::registerOnce())
        std::fprintf(stderr, "views_gallery: some fonts are missing (%s)\n", Fonts::defaultFolder().c_str());

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int written = 0;
    for (const gallery::GalleryPiece& piece : gallery::pieces()) {
        if (!filter.empty() && piece.name.find(filter) == std::string::npos) continue;
        // Pixel size is the point size times the scale. For example, a 456×790 piece at scale 2
        // gives a 912×1580 image; the device pixel ratio lets `paint` keep working in points.
        QImage image(qRound(piece.size.width() * scale), qRound(piece.size.height() * scale),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(piece.background);
        {
            // The painter lives in its own block so painting has ended before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            piece.paint(painter, QRectF(QPointF(0, 0), piece.size));
        }
        const std::filesystem::path file = folder / (piece.name + ".png");
        if (!image.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "views_gallery: couldn't write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
        ++written;
    }
    // Returns 1 when nothing was written, for example when the filter matches no piece name.
    return written > 0 ? 0 : 1;
}
