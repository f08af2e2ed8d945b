/*
 * Holds the product's pixel drawings as rows of characters and the palettes that turn those
 * characters into token colours. Each drawing and the floppy palette is a function-local static,
 * built once on first call and returned by reference. A face is drawn into the body's screen and
 * coloured with facePalette, while the body uses bodyPalette. lookup maps one cell to a colour or
 * nothing, and forEachColouredCell relies on it to choose which cells to visit. rawValue and
 * faceFromRawValue convert between faces and their case names by walking allFaces.
 */
#include "kit/visuals/model/PixelArt.hpp"

#include "kit/visuals/model/Tokens.hpp"

namespace quorvel::PixelArt {

// Each enumerator returns its own name. The trailing return covers a value outside the
// enumerators, such as one cast from an integer, and falls back to "happy".
std::string_view rawValue(Face face) {
    switch (face) {
        case Face::happy: return "happy";
        case Face::blink: return "blink";
        case Face::working: return "working";
        case Face::shocked: return "shocked";
        case Face::angry: return "angry";
        case Face::sleepy: return "sleepy";
        case Face::dead: return "dead";
        case Face::wink: return "wink";
        case Face::zero: return "zero";
    }
    return "happy";
}

// Compares names exactly with each of the nine faces in turn, so a lookup costs at most nine
// string compares. For example, "Happy" matches nothing and yields nullopt.
std::optional<Face> faceFromRawValue(std::string_view raw) {
    for (Face face : allFaces) {
        if (rawValue(face) == raw) return face;
    }
    return std::nullopt;
}

// A face that is not in allFaces can only be a value outside the enumerators. It yields 0, the
// same index as happy, so the result always falls in 0 to 8.
int indexOf(Face face) {
    for (std::size_t i = 0; i < allFaces.size(); ++i) {
        if (allFaces[i] == face) return static_cast<int>(i);
    }
    return 0;
}

// The pictures are drawn row by row, one string a row.
// clang-format off
const PixelMap& body() {
    // The map is 16 rows of 16 cells. Row 12 carries the K drive slot in columns 3 to 10, which is
    // what `slot` names, and its single D at column 13 is the LED. Rows 3 to 9, columns 3 to 12,
    // are S cells: exactly the 10 x 7 area that a face placed at screenOrigin covers.
    static const PixelMap map{
        "..KKKKKKKKKKKK..",
        ".KCCCCCCCCCCCCK.",
        "KCKKKKKKKKKKKKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKSSSSSSSSSSKCK",
        "KCKKKKKKKKKKKKCK",
        "KCCCCCCCCCCCCCCK",
        "KCCKKKKKKKKCCDCK",
        "KCCCCCCCCCCCCCCK",
        ".KKKKKKKKKKKKKK.",
        "..KK........KK..",
    };
    return map;
}

const std::map<Face, PixelMap>& faces() {
    // Every face is 7 rows of 10 cells, so a face placed at screenOrigin fills the body's screen
    // exactly. Only E and M cells are coloured by facePalette; "." cells are left undrawn.
    static const std::map<Face, PixelMap> map{
        {Face::happy,
         {"..........", ".EE....EE.", ".EE....EE.", "..........", "..M....M..", "...MMMM...",
          ".........."}},
        {Face::blink,
         {"..........", "..........", "..........", ".EE....EE.", "..M....M..", "...MMMM...",
          ".........."}},
        {Face::working,
         {"..........", "..EE...EE.", "..EE...EE.", "..........", "...MMMM...", "..........",
          ".........."}},
        {Face::shocked,
         {".EE....EE.", ".EE....EE.", "..........", "....MM....", "...M..M...", "....MM....",
          ".........."}},
        {Face::angry,
         {"..........", ".E......E.", "..EE..EE..", "..........", "...MMMM...", "..M....M..",
          ".........."}},
        {Face::sleepy,
         {"..........", "..........", ".EEE..EEE.", "..........", "....MM....", "..........",
          ".........."}},
        {Face::dead,
         {".E.E..E.E.", "..E....E..", ".E.E..E.E.", "..........", "...MMMM...", "..........",
          ".........."}},
        {Face::wink,
         {"..........", ".EE.......", ".EE....EEE", "..........", "..M....M..", "...MMMM...",
          ".........."}},
        {Face::zero,
         {"...EEEE...", "..E....E..", "..E...EE..", "..E.EE.E..", "..EE...E..", "..E....E..",
          "...EEEE..."}},
    };
    return map;
}

const PixelMap& miniBody() {
    // The eyes (E) and mouth (M) sit inside the screen, so palette() alone colours the whole
    // figure. The map has no D cell.
    static const PixelMap map{
        ".KKKKKKKKKK.",
        "KCKKKKKKKKCK",
        "KCKSSSSSSKCK",
        "KCKSESSESKCK",
        "KCKSSSSSSKCK",
        "KCKSMMMMSKCK",
        "KCKSSSSSSKCK",
        "KCKKKKKKKKCK",
        "KCCCCCCCCCCK",
        ".KKKKKKKKKK.",
        ".KK......KK.",
    };
    return map;
}

const PixelMap& floppy() {
    // The map is 10 columns by 9 rows. Its first and last rows and its edge columns are the K
    // outline that bigFloppy keeps single.
    static const PixelMap map{
        "KKKKKKKKKK",
        "KDDLLLLDDK",
        "KDDLLLLDDK",
        "KDDDDDDDDK",
        "KDDDDDDDDK",
        "KDWWWWWWDK",
        "KDWWWWWWDK",
        "KDWWWWWWDK",
        "KKKKKKKKKK",
    };
    return map;
}

const PixelMap& bigFloppy() {
    // The interior doubled in both directions while the outline stays one cell thick.
    static const PixelMap map = [] {
        const PixelMap& small = floppy();
        PixelMap rows;
        // The first and last rows are skipped because they are outline. Each inner row keeps its
        // two edge K cells single, doubles its 8 interior cells into 16 to make a row 18 wide, and
        // is pushed twice. The 7 inner rows become 14, and the two outline rows added below bring
        // the total to 16.
        for (std::size_t r = 1; r + 1 < small.size(); ++r) {
            const std::string& row = small[r];
            std::string doubled = "K";
            for (std::size_t c = 1; c + 1 < row.size(); ++c) doubled.append(2, row[c]);
            doubled += "K";
            rows.push_back(doubled);
            rows.push_back(doubled);
        }
        // The outline's width follows the built rows, which is 18 here. The fallback of 2 is the
        // width of a row holding only its two edge cells.
        const std::string outline(rows.empty() ? 2 : rows.front().size(), 'K');
        rows.insert(rows.begin(), outline);
        rows.push_back(outline);
        return rows;
    }();
    return map;
}

const PixelMap& chevron() {
    // The chevron is 5 columns by 7 rows.
    static const PixelMap map{"X....", "XX...", ".XX..", "..XX.", ".XX..", "XX...", "X...."};
    return map;
}

const PixelMap& list() {
    static const PixelMap map{
        "XX.XXXXXXXXX", "XX.XXXXXXXXX", "............", "XX.XXXXXXXXX", "XX.XXXXXXXXX",
        "............", "XX.XXXXXXXXX", "XX.XXXXXXXXX", "............", "XX.XXXXXXXXX",
    };
    return map;
}

const PixelMap& gear() {
    static const PixelMap map{
        "....XXX....", "..X.XXX.X..", ".XXXXXXXXX.", "..XXX.XXX..", "XXXX...XXXX", "XXX.....XXX",
        "XXXX...XXXX", "..XXX.XXX..", ".XXXXXXXXX.", "..X.XXX.X..", "....XXX....",
    };
    return map;
}
// clang-format on

Palette bodyPalette(bool broke, bool onScreen) {
    // The D entry colours the body's LED. E and M are absent, so the face must be drawn separately
    // with facePalette.
    return Palette{
        {'K', onScreen ? Tokens::black : Tokens::ink},
        {'C', broke ? Tokens::broke : Tokens::mascotWhite},
        {'S', onScreen ? Tokens::mascotScreen : Tokens::screen},
        {'D', Tokens::acid},
    };
}

Palette facePalette(bool broke) {
    // Eyes and mouth share one colour, which flips to white so it stays visible against the red
    // broke body.
    const Color features = broke ? Tokens::mascotWhite : Tokens::acid;
    return Palette{{'E', features}, {'M', features}};
}

Palette palette(bool broke) {
    // Unlike facePalette, broke turns the features red, the same colour as the C body cells. S
    // stays mascotScreen in both states, and no D entry is needed because miniBody has no LED
    // cell.
    const Color features = broke ? Tokens::broke : Tokens::acid;
    return Palette{
        {'K', Tokens::ink},
        {'C', broke ? Tokens::broke : Tokens::mascotWhite},
        {'S', Tokens::mascotScreen},
        {'E', features},
        {'M', features},
    };
}

const Palette& floppyPalette() {
    static const Palette colours{
        {'K', Tokens::ink},
        {'D', Tokens::acid},
        {'L', Tokens::shutter},
        {'W', Tokens::mascotWhite},
    };
    return colours;
}

std::optional<Color> lookup(const Palette& palette, char cell) {
    // "." is rejected before the search, so it stays empty even if a palette held a "." key. Any
    // other character the palette lacks also yields nothing.
    if (cell == '.') return std::nullopt;
    const auto found = palette.find(cell);
    if (found == palette.end()) return std::nullopt;
    return found->second;
}

}  // namespace quorvel::PixelArt
