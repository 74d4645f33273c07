/*
 * Reads RTF bytes into the intermediate Document in one forward pass, which the caller then builds
 * into a QTextDocument. run() scans the input: runs of ordinary bytes go to textBytes, braces to
 * pushGroup/popGroup, and backslashes to controlWord, which looks each word up in keywords() and
 * hands it to word(). A stack of Group states holds the destination and the character and
 * paragraph properties. A group that changes nothing only raises its parent's shared count, and
 * own() copies the state just before the first change. Text bytes wait in pending_ until flush()
 * decodes them with the group's code page, and deliver() then routes them to the body, a header
 * table, a list template or a field instruction. Finished paragraphs go into nested open_ tables,
 * and closeTables() folds these into their parent container; finishDocument() closes everything
 * when the outermost group or the input ends.
 */
#include "platform/richtext/rtfparser.h"

#include "platform/richtext/codepages.h"
#include "platform/richtext/lists.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <unordered_map>

namespace richtext::rtf {

namespace {

// Every control word the reader acts on. Words not listed are ignored, as RTF
// asks of readers; after \* an unlisted word starts a group that is skipped.
enum class Kw : uint16_t {
    // The order of this enum matters. changesGroup tests the ranges Emdash..Zwbo,
    // Pngblip..Shpbottom and Trowd..Cellx, and the border cases in word() index their tables by
    // the distance from Trbrdrt, Clbrdrt and Brdrs. A new word must go inside its run without
    // breaking these sequences.
    Unknown,
    // document
    Ansi, Mac, Pc, Pca, Ansicpg, Deff, Uc, U,
    // destinations
    Fonttbl, Colortbl, Stylesheet, Listtable, List, Listlevel, Leveltext, Levelnumbers,
    Listoverridetable, Listoverride, Pict, Field, Fldinst, Fldrslt, Shppict, Pn,
    Nesttableprops, Defchp, Shp, Shpinst, Shprslt, Sp, Sn, Sv, Object, Result, Upr, Ud, SkipDest,
    // paragraphs
    Par, Pard, Plain, Sect, Page, Line, Tab, Cell, Row, Nestcell, Nestrow, Intbl, Itap,
    Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Tx, Tqr, Tqc, Tqdec, Ls, Ilvl, S, Cs, Ds, Ts,
    Outlinelevel, Parabrdrb,
    Pnlvlblt, Pnlvlbody, Pndec, Pnucltr, Pnlcltr, Pnucrm, Pnlcrm,
    // characters
    F, Fs, B, I, Ul, Ulnone, Uld, Uldash, Uldashd, Uldashdd, Ulwave, Strike, Sub, Super,
    Nosupersub, Cf, Cb, V,
    // characters by name
    Emdash, Endash, Emspace, Enspace, Qmspace, Bullet, Lquote, Rquote, Ldblquote,
    Rdblquote, Zwj, Zwnj, Ltrmark, Rtlmark, Zwbo,
    // tables of the header
    Fcharset, Cpg, Red, Green, Blue, Listid, Levelnfc, Levelstartat, Levellegal, Pnstart,
    Pntxta, Pntxtb, Lfolevel, Listoverridestartat,
    // pictures and shapes
    Pngblip, Jpegblip, Emfblip, Wmetafile, Dibitmap, Picw, Pich, Picwgoal, Pichgoal,
    Picscalex, Picscaley, Bin, Shpleft, Shpright, Shptop, Shpbottom,
    // table rows and cells
    Trowd, Trgaph, Trleft, Trql, Trqc, Trqr, Trpaddl, Trpaddt, Trpaddr, Trpaddb,
    Trbrdrt, Trbrdrl, Trbrdrb, Trbrdrr, Trbrdrh, Trbrdrv,
    Clbrdrt, Clbrdrl, Clbrdrb, Clbrdrr, Parabrdr,
    Brdrs, Brdrdb, Brdrdot, Brdrdash, Brdrdashd, Brdrdashdd, Brdrinset, Brdroutset,
    Brdrengrave, Brdremboss, Brdrnone, Brdrw, Brdrcf,
    Clcbpat, Clvmgf, Clvmrg, Clmgf, Clmrg, Clpadl, Clpadt, Clpadr, Clpadb,
    Clvertalt, Clvertalc, Clvertalb, Cellx,
};

// The table is built once, on first use, as a function-local static. Several spellings map to one
// word: qd to Qj, lin to Li, pnlvl to Pnlvlbody, uldb/ulth/ulw to a single underline, and
// highlight/chcbpat to Cb. Lookups are case-sensitive, so mmathPr matches only with that capital.
const std::unordered_map<std::string_view, Kw>& keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = {
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
        {"ansicpg", Kw::Ansicpg}, {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U},

        {"fonttbl", Kw::Fonttbl}, {"colortbl", Kw::Colortbl}, {"stylesheet", Kw::Stylesheet},
        {"listtable", Kw::Listtable}, {"list", Kw::List}, {"listlevel", Kw::Listlevel},
        {"leveltext", Kw::Leveltext}, {"levelnumbers", Kw::Levelnumbers},
        {"listoverridetable", Kw::Listoverridetable}, {"listoverride", Kw::Listoverride},
        {"pict", Kw::Pict}, {"field", Kw::Field}, {"fldinst", Kw::Fldinst}, {"fldrslt", Kw::Fldrslt},
        {"shppict", Kw::Shppict}, {"pn", Kw::Pn}, {"nesttableprops", Kw::Nesttableprops},
        {"defchp", Kw::Defchp}, {"shp", Kw::Shp}, {"shpinst", Kw::Shpinst}, {"shprslt", Kw::Shprslt},
        {"sp", Kw::Sp}, {"sn", Kw::Sn}, {"sv", Kw::Sv}, {"object", Kw::Object}, {"result", Kw::Result},
        {"upr", Kw::Upr}, {"ud", Kw::Ud},

        // Destinations whose content is not part of the document's text.
        {"info", Kw::SkipDest}, {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest},
        {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest},
        {"footerl", Kw::SkipDest}, {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest},
        {"footnote", Kw::SkipDest}, {"annotation", Kw::SkipDest}, {"atnid", Kw::SkipDest},
        {"atnauthor", Kw::SkipDest}, {"pntext", Kw::SkipDest}, {"listtext", Kw::SkipDest},
        {"nonshppict", Kw::SkipDest}, {"nonesttables", Kw::SkipDest}, {"objdata", Kw::SkipDest},
        {"filetbl", Kw::SkipDest}, {"revtbl", Kw::SkipDest}, {"pnseclvl", Kw::SkipDest},
        {"txe", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest}, {"template", Kw::SkipDest},
        {"rsidtbl", Kw::SkipDest}, {"xmlnstbl", Kw::SkipDest}, {"listname", Kw::SkipDest},
        {"bkmkstart", Kw::SkipDest}, {"bkmkend", Kw::SkipDest}, {"fldtype", Kw::SkipDest},
        {"ftnsep", Kw::SkipDest}, {"ftnsepc", Kw::SkipDest}, {"aftnsep", Kw::SkipDest},
        {"aftnsepc", Kw::SkipDest}, {"shptxt", Kw::SkipDest}, {"do", Kw::SkipDest},
        {"listpicture", Kw::SkipDest}, {"objclass", Kw::SkipDest}, {"objname", Kw::SkipDest},
        {"datafield", Kw::SkipDest}, {"falt", Kw::SkipDest}, {"panose", Kw::SkipDest},
        {"blipuid", Kw::SkipDest}, {"userprops", Kw::SkipDest}, {"docvar", Kw::SkipDest},
        // Known by name too, since some writers leave out their \*.
        {"themedata", Kw::SkipDest}, {"colorschememapping", Kw::SkipDest},
        {"latentstyles", Kw::SkipDest}, {"datastore", Kw::SkipDest}, {"generator", Kw::SkipDest},
        {"mmathPr", Kw::SkipDest}, {"pgdsctbl", Kw::SkipDest}, {"wgrffmtfilter", Kw::SkipDest},
        {"protusertbl", Kw::SkipDest}, {"fontemb", Kw::SkipDest}, {"fontfile", Kw::SkipDest},
        {"oldcprops", Kw::SkipDest}, {"oldpprops", Kw::SkipDest}, {"oldtprops", Kw::SkipDest},
        {"oldsprops", Kw::SkipDest}, {"fchars", Kw::SkipDest}, {"lchars", Kw::SkipDest},
        {"title", Kw::SkipDest}, {"subject", Kw::SkipDest}, {"author", Kw::SkipDest},
        {"operator", Kw::SkipDest}, {"keywords", Kw::SkipDest}, {"doccomm", Kw::SkipDest},
        {"company", Kw::SkipDest}, {"manager", Kw::SkipDest}, {"category", Kw::SkipDest},
        {"hlinkbase", Kw::SkipDest}, {"formfield", Kw::SkipDest}, {"passwordhash", Kw::SkipDest},
        {"xmlopen", Kw::SkipDest}, {"xmlattrname", Kw::SkipDest}, {"xmlattrvalue", Kw::SkipDest},

        {"par", Kw::Par}, {"pard", Kw::Pard}, {"plain", Kw::Plain}, {"sect", Kw::Sect},
        {"page", Kw::Page}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell},
        {"row", Kw::Row}, {"nestcell", Kw::Nestcell}, {"nestrow", Kw::Nestrow},
        {"intbl", Kw::Intbl}, {"itap", Kw::Itap}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr},
        {"qj", Kw::Qj}, {"qd", Kw::Qj}, {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri},
        {"rin", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"tx", Kw::Tx},
        {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec}, {"ls", Kw::Ls},
        {"ilvl", Kw::Ilvl}, {"s", Kw::S}, {"cs", Kw::Cs}, {"ds", Kw::Ds}, {"ts", Kw::Ts},
        {"outlinelevel", Kw::Outlinelevel},
        {"pnlvlblt", Kw::Pnlvlblt}, {"pnlvlbody", Kw::Pnlvlbody}, {"pnlvl", Kw::Pnlvlbody},
        {"pndec", Kw::Pndec}, {"pnucltr", Kw::Pnucltr}, {"pnlcltr", Kw::Pnlcltr},
        {"pnucrm", Kw::Pnucrm}, {"pnlcrm", Kw::Pnlcrm},

        {"f", Kw::F}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
        {"ulnone", Kw::Ulnone}, {"uld", Kw::Uld}, {"ulthd", Kw::Uld}, {"uldash", Kw::Uldash},
        {"ulthdash", Kw::Uldash}, {"ulldash", Kw::Uldash}, {"uldashd", Kw::Uldashd},
        {"ulthdashd", Kw::Uldashd}, {"uldashdd", Kw::Uldashdd}, {"ulthdashdd", Kw::Uldashdd},
        {"ulwave", Kw::Ulwave}, {"ulhwave", Kw::Ulwave}, {"ululdbwave", Kw::Ulwave},
        {"uldb", Kw::Ul}, {"ulth", Kw::Ul}, {"ulw", Kw::Ul}, {"strike", Kw::Strike},
        {"striked", Kw::Strike}, {"sub", Kw::Sub}, {"super", Kw::Super},
        {"nosupersub", Kw::Nosupersub}, {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"highlight", Kw::Cb},
        {"chcbpat", Kw::Cb}, {"v", Kw::V},

        {"emdash", Kw::Emdash}, {"endash", Kw::Endash}, {"emspace", Kw::Emspace},
        {"enspace", Kw::Enspace}, {"qmspace", Kw::Qmspace}, {"bullet", Kw::Bullet},
        {"lquote", Kw::Lquote}, {"rquote", Kw::Rquote}, {"ldblquote", Kw::Ldblquote},
        {"rdblquote", Kw::Rdblquote}, {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj},
        {"ltrmark", Kw::Ltrmark}, {"rtlmark", Kw::Rtlmark}, {"zwbo", Kw::Zwbo},

        {"fcharset", Kw::Fcharset}, {"cpg", Kw::Cpg}, {"red", Kw::Red}, {"green", Kw::Green},
        {"blue", Kw::Blue}, {"listid", Kw::Listid}, {"levelnfc", Kw::Levelnfc},
        {"levelnfcn", Kw::Levelnfc}, {"levelstartat", Kw::Levelstartat}, {"levellegal", Kw::Levellegal},
        {"pnstart", Kw::Pnstart}, {"pntxta", Kw::Pntxta}, {"pntxtb", Kw::Pntxtb},
        {"lfolevel", Kw::Lfolevel}, {"listoverridestartat", Kw::Listoverridestartat},

        {"pngblip", Kw::Pngblip}, {"jpegblip", Kw::Jpegblip}, {"emfblip", Kw::Emfblip},
        {"wmetafile", Kw::Wmetafile}, {"dibitmap", Kw::Dibitmap}, {"picw", Kw::Picw},
        {"pich", Kw::Pich}, {"picwgoal", Kw::Picwgoal}, {"pichgoal", Kw::Pichgoal},
        {"picscalex", Kw::Picscalex}, {"picscaley", Kw::Picscaley}, {"bin", Kw::Bin},
        {"shpleft", Kw::Shpleft}, {"shpright", Kw::Shpright}, {"shptop", Kw::Shptop},
        {"shpbottom", Kw::Shpbottom},

        {"trowd", Kw::Trowd}, {"trgaph", Kw::Trgaph}, {"trleft", Kw::Trleft}, {"trql", Kw::Trql},
        {"trqc", Kw::Trqc}, {"trqr", Kw::Trqr}, {"trpaddl", Kw::Trpaddl}, {"trpaddt", Kw::Trpaddt},
        {"trpaddr", Kw::Trpaddr}, {"trpaddb", Kw::Trpaddb}, {"trbrdrt", Kw::Trbrdrt},
        {"trbrdrl", Kw::Trbrdrl}, {"trbrdrb", Kw::Trbrdrb}, {"trbrdrr", Kw::Trbrdrr},
        {"trbrdrh", Kw::Trbrdrh}, {"trbrdrv", Kw::Trbrdrv}, {"clbrdrt", Kw::Clbrdrt},
        {"clbrdrl", Kw::Clbrdrl}, {"clbrdrb", Kw::Clbrdrb}, {"clbrdrr", Kw::Clbrdrr},
        {"brdrt", Kw::Parabrdr}, {"brdrl", Kw::Parabrdr}, {"brdrb", Kw::Parabrdrb},
        {"brdrr", Kw::Parabrdr}, {"brdrbox", Kw::Parabrdr}, {"brdrbtw", Kw::Parabrdr},
        {"brdrbar", Kw::Parabrdr}, {"brdrs", Kw::Brdrs}, {"brdrth", Kw::Brdrs},
        {"brdrhair", Kw::Brdrs}, {"brdrsh", Kw::Brdrs}, {"brdrdb", Kw::Brdrdb},
        {"brdrtriple", Kw::Brdrdb}, {"brdrdot", Kw::Brdrdot}, {"brdrdash", Kw::Brdrdash},
        {"brdrdashsm", Kw::Brdrdash}, {"brdrdashd", Kw::Brdrdashd}, {"brdrdashdd", Kw::Brdrdashdd},
        {"brdrinset", Kw::Brdrinset}, {"brdroutset", Kw::Brdroutset},
        {"brdrengrave", Kw::Brdrengrave}, {"brdremboss", Kw::Brdremboss},
        {"brdrnone", Kw::Brdrnone}, {"brdrnil", Kw::Brdrnone}, {"brdrtbl", Kw::Brdrnone},
        {"brdrw", Kw::Brdrw}, {"brdrcf", Kw::Brdrcf}, {"clcbpat", Kw::Clcbpat},
        {"clvmgf", Kw::Clvmgf}, {"clvmrg", Kw::Clvmrg}, {"clmgf", Kw::Clmgf}, {"clmrg", Kw::Clmrg},
        {"clpadl", Kw::Clpadl}, {"clpadt", Kw::Clpadt}, {"clpadr", Kw::Clpadr},
        {"clpadb", Kw::Clpadb}, {"clvertalt", Kw::Clvertalt}, {"clvertalc", Kw::Clvertalc},
        {"clvertalb", Kw::Clvertalb}, {"cellx", Kw::Cellx},
    };
    return table;
}

// The words that open a destination. When own() cannot give a group its own state, word() skips
// such a group whole unless holdsText marks its content as document text. pushGroup also reads a
// "{*\word" naming one of these words as a \* whose backslash is missing.
bool isDestination(Kw k)
{
    switch (k) {
    case Kw::Fonttbl: case Kw::Colortbl: case Kw::Stylesheet: case Kw::Listtable: case Kw::List:
    case Kw::Listlevel: case Kw::Leveltext: case Kw::Levelnumbers: case Kw::Listoverridetable:
    case Kw::Listoverride: case Kw::Pict: case Kw::Fldinst: case Kw::Fldrslt: case Kw::Shppict:
    case Kw::Pn: case Kw::Nesttableprops: case Kw::Defchp: case Kw::Shp: case Kw::Shpinst:
    case Kw::Shprslt: case Kw::Sp: case Kw::Sn: case Kw::Sv: case Kw::Object: case Kw::Result:
    case Kw::Upr: case Kw::Ud: case Kw::Pntxta: case Kw::Pntxtb: case Kw::Lfolevel: case Kw::SkipDest:
        return true;
    default:
        return false;
    }
}

// Whether a word changes the state of its group. Text does not, nor do the
// parts of tables, pictures and header entries that the parser collects
// outside any group.
bool changesGroup(Kw k)
{
    const auto in = [k](Kw first, Kw last) { return int(k) >= int(first) && int(k) <= int(last); };
    if (in(Kw::Emdash, Kw::Zwbo) || in(Kw::Pngblip, Kw::Shpbottom) || in(Kw::Trowd, Kw::Cellx))
        return false;
    // Words that produce text or a break, and values the parser keeps in its own members (colour
    // components, list ids and starts), leave the group shared. Shp, Upr and Ud only reset parser
    // state or skip input.
    switch (k) {
    case Kw::Unknown: case Kw::U: case Kw::Par: case Kw::Sect: case Kw::Page: case Kw::Line:
    case Kw::Tab: case Kw::Cell: case Kw::Row: case Kw::Nestcell: case Kw::Nestrow:
    case Kw::Red: case Kw::Green: case Kw::Blue: case Kw::Listid: case Kw::Levelnfc:
    case Kw::Levelstartat: case Kw::Levellegal: case Kw::Listoverridestartat:
    case Kw::Shp: case Kw::Upr: case Kw::Ud:
        return false;
    default:
        return true;
    }
}

// Destinations whose content is text of the document.
bool holdsText(Kw k)
{
    // Text in these destinations is visible body text. Dropping it when own() fails would lose
    // content, so their groups are read on in the parent's state instead.
    switch (k) {
    case Kw::Fldrslt: case Kw::Shppict: case Kw::Object: case Kw::Result: case Kw::Nesttableprops:
    case Kw::Shprslt:
        return true;
    default:
        return false;
    }
}

// Where delivered text and later words go. Body is document text. Skip is consumed at once by
// skipRest. Ignore and the shape and list containers keep parsing words but textBytes drops their
// text. The rest collect header tables, list templates, field instructions and numbering text.
enum class Dest : uint8_t {
    Body, Skip, FontTable, ColorTable, StyleSheet, ListTable, List, ListLevel, LevelText,
    Ignore, ListOverrideTable, ListOverride, Pict, FieldInst, Pn, DefChp, ShapeInst,
    ShapeProp, ShapeName, ShapePib, PnTextBefore, PnTextAfter, LfoLevel,
};

// The state of an open group. A group that has changed nothing shares its
// parent's state: `shared` counts such groups open inside this one, so that
// plain nesting, however deep, costs no memory.
struct Group {
    // The number of groups opened inside this one that have not changed anything. popGroup
    // decrements it instead of popping, and own() takes one off when it splits a copy away.
    uint32_t shared = 0;
    Dest dest = Dest::Body;
    bool owner = false;       // this group began its destination
    bool nestProps = false;   // inside {\*\nesttableprops}
    int uc = 1;
    int codePage = -1;        // -1: from the current font
    int field = -1;           // the field this group belongs to
    int instTarget = -1;      // FieldInst: the field whose instruction receives the text
    int64_t formatCache = -1; // index of `chr` among the formats, -1 unknown
    CharProps chr;
    ParaProps para;
};

// A field being read. instr collects the \fldinst text, capped at 8192 characters. hasResult is
// set once any body text is delivered inside the field, so closeField adds no SYMBOL character to
// a field that shows its own result.
struct Field {
    QString instr;
    int outer = -1;        // a field nested in another's instruction: that field
    bool hasResult = false;
};

// One level of a \list. text is the raw \leveltext: its first character gives the length, and
// characters with codes below 9 stand for the numbers of those levels (see resolveList).
struct ListLevelDef {
    int nfc = 0;
    int start = 1;
    bool legal = false;  // the numbers of other levels in decimal
    QString text;
};

// Where a list (\lsN) stands: per level, the list showing it and the number
// of its last item.
struct ListPlace {
    // The index into Document::lists of the list showing each level, -1 when none is open.
    // resolveList resets the deeper entries whenever an item appears at a level.
    int instance[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The number of the last item per level, read when a sub-level's prefix is built from its
    // parents' numbers.
    int number[9] = {};
};

// A number in an RTF number format (\levelnfc), as the prefix of a sub-level shows it.
QString formatNumber(int n, int nfc)
{
    // nfc 0, 23 and any other unlisted format fall to decimal, which is why legal numbering (which
    // passes 0) shows plain digits.
    switch (nfc) {
    case 1: return lists::number(n, QTextListFormat::ListUpperRoman);
    case 2: return lists::number(n, QTextListFormat::ListLowerRoman);
    case 3: return lists::number(n, QTextListFormat::ListUpperAlpha);
    case 4: return lists::number(n, QTextListFormat::ListLowerAlpha);
    default: return QString::number(n);
    }
}

// What a style sheet entry sets. In the body, \s and \cs copy it over the group's properties
// whole.
struct Style {
    CharProps chr;
    ParaProps para;
};

// The format that the picture's keyword named. finishPicture uses it only when the bytes start
// with neither the PNG nor the JPEG signature.
enum class PictKw : uint8_t { Unknown, Png, Jpeg, Emf, Wmf, Dib };

// word() reads INT_MIN as "no parameter". controlWord clamps real parameters to INT_MIN + 1 and
// above, so a written parameter can never look like a missing one.
constexpr int kNoParam = INT_MIN;

// Takes long long so that parsed values beyond the range of int clamp rather than wrap.
int clampInt(long long v, int lo, int hi) { return int(std::clamp<long long>(v, lo, hi)); }

// Answers -1 for anything that is not a hex digit. pictHex skips such bytes (line ends between the
// digits), and controlWord treats them as a broken \' escape.
int hexValue(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The bytes that end a text run in run(): every control byte below 0x20, plus the braces and the
// backslash. All other bytes, including those at 0x80 and above, are passed through as text.
struct SpecialBytes {
    bool table[256] = {};
    SpecialBytes()
    {
        for (int i = 0; i < 0x20; ++i)
            table[i] = true;
        table[uint8_t('{')] = table[uint8_t('}')] = table[uint8_t('\\')] = true;
    }
};
const SpecialBytes kSpecial;

// Characters that the document model gives a meaning of its own or that have
// none in text; they never reach a paragraph.
bool isUnwanted(char16_t c)
{
    // Tab is the only control character a span keeps. \line arrives as 0x2028, which is not in
    // this set and so stays in the text.
    if (c < 0x20)
        return c != u'\t';
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF;
}

// The URL of a HYPERLINK field instruction, with its "\l" bookmark as a
// fragment; empty for any other field.
QString hyperlinkTarget(const QString& instr)
{
    // Example: `HYPERLINK "a.htm" \l "top" \o "tip"` gives the args "a.htm", "\l", "top", "\o",
    // "tip". \l takes "top" as the anchor and \o swallows "tip", so the answer is "a.htm#top".
    QStringView s = QStringView(instr).trimmed();
    if (!s.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        return {};
    s = s.mid(9);
    // Rejects a longer word such as HYPERLINKX, but allows a quote that follows the name directly.
    if (!s.isEmpty() && !s.front().isSpace() && s.front() != u'"')
        return {};
    QStringList args;
    QList<bool> isSwitch;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            QString arg;
            ++i;
            while (i < s.size() && s[i] != u'"') {
                // Inside quotes a backslash escapes only a backslash or a quote. An unclosed quote
                // runs to the end of the instruction.
                if (s[i] == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"'))
                    ++i;
                arg.append(s[i++]);
            }
            ++i;
            args.append(arg);
            isSwitch.append(false);
        } else {
            const qsizetype start = i;
            while (i < s.size() && !s[i].isSpace())
                ++i;
            const QStringView word = s.mid(start, i - start);
            args.append(word.toString());
            // Only a backslash with one letter is a switch. Longer words that begin with a
            // backslash, such as paths, count as ordinary arguments.
            isSwitch.append(word.size() == 2 && word[0] == u'\\');
        }
    }
    QString url, anchor;
    for (qsizetype k = 0; k < args.size(); ++k) {
        if (isSwitch[k]) {
            const QChar sw = args[k][1].toLower();
            // Switches that carry an argument.
            if (sw == u'l' || sw == u'o' || sw == u't') {
                // The argument of \o and \t is consumed too, so that a tooltip text can never be
                // taken as the URL. A switch followed by another switch takes no argument.
                if (k + 1 < args.size() && !isSwitch[k + 1]) {
                    if (sw == u'l')
                        anchor = args[k + 1];
                    ++k;
                }
            }
        } else if (url.isEmpty()) {
            url = args[k];
        }
    }
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    return url;
}

class Parser {
public:
    // input must outlive the parser, since only pointers into it are kept. With utf8Literal, bytes
    // of 0x80 and above in text runs are decoded as UTF-8 instead of by the code page; \' escapes
    // still use the code page.
    Parser(QByteArrayView input, bool utf8Literal, Document& doc)
        : p_(reinterpret_cast<const uint8_t*>(input.data())),
          end_(p_ + input.size()),
          utf8Literal_(utf8Literal),
          doc_(doc)
    {
    }

    bool run();

private:
    // The innermost state. It may still be shared with enclosing groups, so code that writes to it
    // must call own() first (word() does this for every word that changesGroup marks).
    Group& top() { return groups_.back(); }
    bool own();

    // input
    void pushGroup();
    void popGroup();
    void controlWord();
    void word(Kw kw, int param);
    void textBytes(const uint8_t* b, const uint8_t* e);
    void symbolText(char16_t c);
    void skipRest();
    void skipNextGroup();
    void enterSkip();
    void setDest(Dest d);

    // text
    void flush();
    void deliver(QStringView s);
    void appendBody(QStringView s);
    int codePage();
    uint32_t formatOf(const CharProps& c);
    uint32_t currentFormat();
    void charChanged() { top().formatCache = -1; }

    // header tables
    void commitFont();
    void commitColour();
    void commitStyle(const Group& g);
    void closeDest(Group& closed);
    void closeField(const Group& closed);

    // paragraphs and tables
    static int levelOf(const ParaProps& p);
    void finishParagraph(int level);
    std::vector<Block>& container(int level);
    void closeTables(size_t depth);
    void openTables(size_t depth);
    void endCell(int level);
    void endRow(int level);
    int resolveList(const ParaProps& p);
    Border* border();
    RowDef& rowDef() { return rowDefs_[size_t(rowDefLevel_)]; }

    // pictures
    void pictHex(const uint8_t* b, const uint8_t* e);
    void finishPicture();

    void finishDocument();

    const uint8_t* p_;
    const uint8_t* end_;
    bool utf8Literal_;
    Document& doc_;
    bool done_ = false;

    std::vector<Group> groups_;
    size_t depth_ = 0;  // groups open, the document's own included
    // Raw text bytes that have not been decoded yet. Every word and brace flushes them first, so
    // bytes are decoded under the font and code page that were current when they were written.
    QByteArray pending_;
    QString decoded_;
    CodePageDecoder decoder_;
    int docCodePage_ = 1252;
    int skipCount_ = 0;
    // Set by \* (or a "{*\" without its backslash) and consumed by the next word. Text and braces
    // clear it.
    bool ignorableNext_ = false;

    // Gives equal CharProps the same index in doc_.formats, so runs with the same look share one
    // format.
    std::unordered_map<CharProps, uint32_t, CharPropsHash> formatIndex_;

    // header tables
    int fontId_ = -1;
    int fontCp_ = 0;
    QString fontName_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourGiven_ = false;
    // Style sheet entries by id, used by \s and \cs in the body. A later entry with the same id
    // replaces an earlier one.
    std::map<int, Style> styles_;
    int styleId_ = -1;
    bool styleIsChar_ = false;
    bool styleIgnored_ = false;
    QString styleName_;
    bool styleNameDone_ = false;
    // List definitions by \listid. overrides_ maps each \ls number to the \listid it uses.
    std::map<int, std::vector<ListLevelDef>> listDefs_;
    std::vector<ListLevelDef> listLevels_;
    int listId_ = 0;
    ListLevelDef level_;
    QString levelText_;
    std::map<int, int> overrides_;
    int overrideList_ = 0;
    int overrideLs_ = 0;
    // Start numbers that a list override sets per level (\lfolevel), -1 none.
    std::array<int, 9> lfoStarts_{};
    int lfoLevel_ = -1;
    int lfoStart_ = -1;
    bool lfoStartGiven_ = false;
    std::map<int, std::array<int, 9>> overrideStarts_;
    // Numbering state per \ls number, which carries across the paragraphs of the whole document.
    std::map<int, ListPlace> listPlaces_;
    // Consecutive \pn paragraphs of the same kind continue one list. Any other paragraph resets
    // lastPnInstance_, so the next \pn paragraph starts a new list.
    int lastPnStyle_ = 0;
    int lastPnInstance_ = -1;

    // body
    Paragraph para_;
    struct OpenTable {
        Table table;
        std::vector<Cell> cells;
        Cell cell;
    };
    std::vector<OpenTable> open_;  // [0] is the table at level 1
    // Row definitions indexed by table level, from 1 up to kMaxTableDepth. Index 0 is never used
    // for a row.
    std::vector<RowDef> rowDefs_ = std::vector<RowDef>(Limits::kMaxTableDepth + 1);
    int rowDefLevel_ = 1;
    CellDef cellDef_;
    // Which border the following \brdr* words describe: a side of the row, a side of the pending
    // cell, or none.
    enum class BorderOwner { None, Row, Cell } borderOwner_ = BorderOwner::None;
    int borderSide_ = 0;
    std::vector<Field> fields_;

    // pictures and shapes
    Picture pict_;
    PictKw pictKw_ = PictKw::Unknown;
    bool pictTooBig_ = false;
    int nibble_ = -1;
    QString spName_;
    bool shapeHadPicture_ = false;
    int shp_[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

// Answers false only when the input does not begin, after leading whitespace, with "{\rtf".
// Truncated or malformed input still answers true with whatever was read.
bool Parser::run()
{
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t'))
        ++p_;
    static constexpr std::string_view kMagic = "{\\rtf";
    if (size_t(end_ - p_) < kMagic.size() || std::string_view(reinterpret_cast<const char*>(p_), kMagic.size()) != kMagic)
        return false;

    groups_.reserve(64);
    // The "{" of "{\rtf" shares this base state, which makes depth_ 1. The document's closing
    // brace then ends parsing, and any bytes after it are ignored.
    groups_.push_back(Group{});  // outside the document's group; never closed
    doc_.colours.clear();

    while (p_ < end_ && !done_) {
        const uint8_t c = *p_;
        // A whole run of plain bytes goes to textBytes in one call.
        if (!kSpecial.table[c]) {
            const uint8_t* q = p_ + 1;
            while (q < end_ && !kSpecial.table[*q])
                ++q;
            textBytes(p_, q);
            p_ = q;
            continue;
        }
        switch (c) {
        case '{':
            // Pending bytes are decoded before the group changes, so they keep the code page and
            // format of the group they were written in.
            flush();
            pushGroup();
            break;
        case '}':
            flush();
            ++p_;
            popGroup();
            break;
        case '\\':
            controlWord();
            break;
        case '\t':
            ++p_;
            symbolText(u'\t');
            break;
        default:  // line ends and other control bytes carry nothing
            ++p_;
            break;
        }
    }
    // The input ended with groups still open; what was read is kept anyway.
    if (!done_)
        finishDocument();
    return true;
}

// Gives the innermost group a state of its own before it is changed. Answers
// false when so many states are held that no more are made: the group then
// keeps its text but none of its changes.
bool Parser::own()
{
    Group& g = groups_.back();
    if (g.shared == 0)
        return true;
    // Past the limit, the group's words are dropped but its text keeps flowing in the parent's
    // state. This bounds the memory taken by deeply nested groups that each change something.
    if (groups_.size() >= size_t(Limits::kMaxGroupStates))
        return false;
    // The split copy becomes this group's own entry, so the parent counts one fewer shared group.
    // owner is cleared so that closing the copy does not close again a destination begun further
    // out; dest and all properties are inherited.
    --g.shared;
    Group copy = g;
    copy.shared = 0;
    copy.owner = false;
    groups_.push_back(std::move(copy));
    return true;
}

void Parser::pushGroup()
{
    ++p_;
    skipCount_ = 0;
    ++depth_;
    ++groups_.back().shared;
    ignorableNext_ = false;
    // "{*\word" where the word is a destination or unknown: a writer that
    // lost the backslash of \*. Before any other word the star is text.
    if (end_ - p_ >= 3 && p_[0] == '*' && p_[1] == '\\' && isLetter(p_[2])) {
        const uint8_t* w = p_ + 2;
        const uint8_t* e = w;
        while (e < end_ && isLetter(*e) && e - w < 32)
            ++e;
        const auto& table = keywords();
        const auto it = table.find(std::string_view(reinterpret_cast<const char*>(w), size_t(e - w)));
        if (it == table.end() || isDestination(it->second)) {
            ++p_;
            ignorableNext_ = true;
        }
    }
}

void Parser::popGroup()
{
    skipCount_ = 0;
    ignorableNext_ = false;
    // Depth 1 is the document's own group. Its closing brace finishes the document, and done_
    // stops run().
    if (depth_ <= 1) {
        finishDocument();
        return;
    }
    --depth_;
    // A group that changed nothing has no state to drop.
    if (groups_.back().shared > 0) {
        --groups_.back().shared;
        return;
    }
    Group closed = std::move(groups_.back());
    groups_.pop_back();
    // The closed group carried a field that its parent does not, so the field ends here.
    if (closed.field >= 0 && closed.field != top().field)
        closeField(closed);
    // Inner groups of the font table and the style sheet (one entry each, as in "{\f1\fswiss
    // Arial;}") store their entry at their end, using the properties they set.
    if (closed.owner)
        closeDest(closed);
    else if (closed.dest == Dest::FontTable)
        commitFont();
    else if (closed.dest == Dest::StyleSheet)
        commitStyle(closed);
}

void Parser::controlWord()
{
    const uint8_t* s = p_ + 1;
    if (s >= end_) {
        p_ = end_;
        return;
    }
    const uint8_t c = *s;
    if (isLetter(c)) {
        const uint8_t* w = s;
        while (s < end_ && isLetter(*s))
            ++s;
        // Names longer than 32 letters are cut for the lookup; no key is that long, so such names
        // become Unknown.
        const std::string_view name(reinterpret_cast<const char*>(w), size_t(std::min<ptrdiff_t>(s - w, 32)));
        long long value = 0;
        bool negative = false, hasParam = false;
        // A '-' is a sign only when a digit follows it. Otherwise the word has no parameter and
        // the '-' stays as text.
        if (s + 1 < end_ && *s == '-' && isDigit(s[1])) {
            negative = true;
            ++s;
        }
        while (s < end_ && isDigit(*s)) {
            hasParam = true;
            // Digits past 1e11 are read but no longer added, so value cannot overflow. Example:
            // \fs99999999999999 clamps to INT_MAX here, and then to 3276 in word().
            if (value < 100000000000LL)
                value = value * 10 + (*s - '0');
            ++s;
        }
        // One space after a word is its delimiter, not text.
        if (s < end_ && *s == ' ')
            ++s;
        p_ = s;
        int param = kNoParam;
        if (hasParam)
            param = clampInt(negative ? -value : value, INT_MIN + 1, INT_MAX);
        const auto& table = keywords();
        const auto it = table.find(name);
        word(it == table.end() ? Kw::Unknown : it->second, param);
        return;
    }
    p_ = s + 1;
    switch (c) {
    case '\'': {
        // \'hh: a byte in hex, decoded later together with its neighbours by the code page.
        const int hi = s + 1 < end_ ? hexValue(s[1]) : -1;
        const int lo = s + 2 < end_ ? hexValue(s[2]) : -1;
        if (hi < 0 || lo < 0) {
            if (hi >= 0)
                p_ = s + 2;  // half an escape carries nothing
            return;
        }
        p_ = s + 3;
        // Hex escapes carry nothing inside picture data.
        if (top().dest == Dest::Pict)
            return;
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        pending_.append(char(hi << 4 | lo));
        return;
    }
    case '\\':
    case '{':
    case '}':
        // \\, \{ and \} are the literal characters.
        textBytes(s, s + 1);
        return;
    case '~':
        // Non-breaking space.
        symbolText(0x00A0);
        return;
    case '-':
        // Soft hyphen.
        symbolText(0x00AD);
        return;
    case '_':
        // Non-breaking hyphen.
        symbolText(0x2011);
        return;
    case '*':
        ignorableNext_ = true;
        return;
    case '\r':
    case '\n':
        // A backslash before a line end is a paragraph break.
        word(Kw::Par, kNoParam);
        return;
    case '\t':
        symbolText(u'\t');
        return;
    default:
        return;
    }
}

void Parser::symbolText(char16_t c)
{
    if (skipCount_ > 0) {
        --skipCount_;
        return;
    }
    // Pending bytes come first, so the text keeps its order.
    flush();
    deliver(QStringView(&c, 1));
}

void Parser::textBytes(const uint8_t* b, const uint8_t* e)
{
    ignorableNext_ = false;
    const Dest d = top().dest;
    // Picture hex is taken before any fallback counting.
    if (d == Dest::Pict) {
        pictHex(b, e);
        return;
    }
    if (skipCount_ > 0) {
        const ptrdiff_t n = std::min<ptrdiff_t>(skipCount_, e - b);
        b += n;
        skipCount_ -= int(n);
    }
    if (b >= e)
        return;
    // Only these destinations collect text. Skip, Ignore, list and shape containers, pictures and
    // defchp drop it.
    switch (d) {
    case Dest::Body: case Dest::FontTable: case Dest::ColorTable: case Dest::StyleSheet:
    case Dest::LevelText: case Dest::FieldInst: case Dest::ShapeName: case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        break;
    default:
        return;
    }
    if (!utf8Literal_) {
        pending_.append(reinterpret_cast<const char*>(b), e - b);
        return;
    }
    // All special bytes are below 0x80 and UTF-8 bytes of multibyte characters are at 0x80 or
    // above, so a UTF-8 sequence is never split between two calls. ASCII waits in pending_, and
    // each high run is decoded on the spot after a flush.
    while (b < e) {
        const uint8_t* a = b;
        while (b < e && *b < 0x80)
            ++b;
        pending_.append(reinterpret_cast<const char*>(a), b - a);
        if (b >= e)
            break;
        a = b;
        while (b < e && *b >= 0x80)
            ++b;
        flush();
        deliver(QString::fromUtf8(reinterpret_cast<const char*>(a), b - a));
    }
}

// Consumes the rest of the current group and leaves p_ on its closing brace, so run() pops the
// group as usual. Braces inside \bin data or escaped as \{ and \} do not count. A negative \bin
// length skips no data.
void Parser::skipRest()
{
    int depth = 0;
    while (p_ < end_) {
        const uint8_t c = *p_;
        if (c == '\\') {
            const uint8_t* s = p_ + 1;
            if (s < end_ && isLetter(*s)) {
                const uint8_t* w = s;
                while (s < end_ && isLetter(*s))
                    ++s;
                const bool isBin = s - w == 3 && std::string_view(reinterpret_cast<const char*>(w), 3) == "bin";
                long long n = 0;
                bool negative = false;
                if (s + 1 < end_ && *s == '-' && isDigit(s[1])) {
                    negative = true;
                    ++s;
                }
                while (s < end_ && isDigit(*s)) {
                    if (n < 100000000000LL)
                        n = n * 10 + (*s - '0');
                    ++s;
                }
                if (s < end_ && *s == ' ')
                    ++s;
                p_ = s;
                if (isBin && !negative)
                    p_ += std::min<long long>(n, end_ - p_);
            } else {
                p_ = std::min(p_ + 2, end_);
            }
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0)
                return;
            --depth;
        }
        ++p_;
    }
}

void Parser::enterSkip()
{
    // The skip happens even when own() fails. In that case only the destination mark is lost,
    // since the text is consumed here anyway.
    if (own()) {
        top().dest = Dest::Skip;
        top().owner = true;
    }
    skipRest();
}

void Parser::skipNextGroup()
{
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n'))
        ++p_;
    if (p_ < end_ && *p_ == '{') {
        ++p_;
        skipRest();
        if (p_ < end_)
            ++p_;
    }
}

void Parser::setDest(Dest d)
{
    // The caller must already own the group, as word() ensures for every word that changesGroup
    // marks. owner makes popGroup call closeDest for this group.
    top().dest = d;
    top().owner = true;
}

// ---------------------------------------------------------------- text

int Parser::codePage()
{
    Group& g = top();
    // Resolved lazily: font and charset words set -1. The font's own code page wins, where 0 means
    // "not given", and otherwise the document's (\ansi, \ansicpg, ...).
    if (g.codePage < 0) {
        const int font = g.chr.font >= 0 ? g.chr.font : doc_.defaultFont;
        const auto it = doc_.fonts.find(font);
        g.codePage = it != doc_.fonts.end() && it->second.codePage ? it->second.codePage : docCodePage_;
    }
    return g.codePage;
}

void Parser::flush()
{
    if (pending_.isEmpty())
        return;
    decoded_.clear();
    // decoded_ is a buffer reused between calls.
    decoder_.decode(codePage(), pending_.constData(), pending_.size(), decoded_);
    pending_.clear();
    deliver(decoded_);
}

void Parser::deliver(QStringView s)
{
    Group& g = top();
    switch (g.dest) {
    // Body text inside a field's group counts as that field's result.
    case Dest::Body:
        if (g.field >= 0)
            fields_[size_t(g.field)].hasResult = true;
        appendBody(s);
        break;
    case Dest::FontTable:
        // A ';' ends a font entry; names are capped at 256 characters.
        for (QChar c : s) {
            if (c == u';')
                commitFont();
            else if (fontName_.size() < 256)
                fontName_.append(c);
        }
        break;
    case Dest::ColorTable:
        // Only the ';' matters here, since the components come from \red, \green and \blue.
        // Example: ";\red255\green0\blue0;" gives an invalid "auto" colour at index 0 and red at
        // index 1.
        for (QChar c : s)
            if (c == u';')
                commitColour();
        break;
    case Dest::StyleSheet:
        for (QChar c : s) {
            // A style's name runs up to its ';'; text after that is ignored.
            if (c == u';')
                styleNameDone_ = true;
            else if (!styleNameDone_ && styleName_.size() < 256)
                styleName_.append(c);
        }
        break;
    case Dest::LevelText:
        if (levelText_.size() < 64)
            levelText_.append(s.left(64));
        break;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter: {
        // Numbering text goes into the group's own props. closeDest copies it out to the enclosing
        // group.
        QString& text = g.dest == Dest::PnTextBefore ? g.para.pnBefore : g.para.pnAfter;
        if (text.size() < 32)
            text.append(s.left(32));
        break;
    }
    case Dest::FieldInst:
        if (g.instTarget >= 0 && fields_[size_t(g.instTarget)].instr.size() < 8192)
            fields_[size_t(g.instTarget)].instr.append(s);
        break;
    case Dest::ShapeName:
        if (spName_.size() < 64)
            spName_.append(s.left(64));
        break;
    default:
        break;
    }
}

void Parser::appendBody(QStringView s)
{
    // Hidden text is dropped.
    if (top().chr.hidden || s.isEmpty())
        return;
    const uint32_t f = currentFormat();
    Span* span = nullptr;
    // Text with the same format as the last span joins it, so a paragraph holds one span per
    // change of format. Picture spans never take text.
    if (!para_.spans.empty() && para_.spans.back().picture < 0 && para_.spans.back().format == f) {
        span = &para_.spans.back();
    } else {
        para_.spans.push_back(Span{QString(), f, -1});
        span = &para_.spans.back();
    }
    // The usual case copies the text whole; otherwise it is filtered character by character.
    bool clean = true;
    for (QChar c : s)
        if (isUnwanted(c.unicode())) {
            clean = false;
            break;
        }
    if (clean) {
        span->text.append(s);
        return;
    }
    for (QChar c : s)
        if (!isUnwanted(c.unicode()))
            span->text.append(c);
    // A span made only of removed characters is not kept.
    if (span->text.isEmpty())
        para_.spans.pop_back();
}

uint32_t Parser::formatOf(const CharProps& c)
{
    const auto it = formatIndex_.find(c);
    if (it != formatIndex_.end())
        return it->second;
    // Indexes are stable once given, so spans can hold them at once.
    const auto index = uint32_t(doc_.formats.size());
    doc_.formats.push_back(c);
    formatIndex_.emplace(c, index);
    return index;
}

uint32_t Parser::currentFormat()
{
    Group& g = top();
    if (g.formatCache < 0)
        g.formatCache = formatOf(g.chr);
    return uint32_t(g.formatCache);
}

// ---------------------------------------------------------------- header tables

void Parser::commitFont()
{
    // An entry without an \f number is dropped. A font number given twice keeps the later entry.
    if (fontId_ >= 0)
        doc_.fonts[fontId_] = Font{fontName_.trimmed(), fontCp_};
    fontId_ = -1;
    fontCp_ = 0;
    fontName_.clear();
}

void Parser::commitColour()
{
    // The table is capped at 4096 entries. An entry with no component is an invalid colour
    // ("auto"), which keeps later indexes in line.
    if (doc_.colours.size() < 4096)
        doc_.colours.push_back(colourGiven_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colourGiven_ = false;
}

void Parser::commitStyle(const Group& g)
{
    if (styleId_ >= 0 && !styleIgnored_) {
        Style st{g.chr, g.para};
        // Table membership and links never come from a style: \s in the body keeps the paragraph's
        // own intbl and itap.
        st.para.intbl = false;
        st.para.itap = 0;
        st.chr.href = -1;
        const QString name = styleName_.trimmed();
        // Without \outlinelevel, a "heading N" name gives the outline level N - 1; for example,
        // "heading 2" gives 1. Other numbers are ignored.
        if (st.para.outline < 0 && name.startsWith(u"heading ", Qt::CaseInsensitive)) {
            bool ok = false;
            const int n = name.mid(8).toInt(&ok);
            if (ok && n >= 1 && n <= 9)
                st.para.outline = n - 1;
        }
        if (!styleIsChar_)
            st.para.tabs.resize(std::min<size_t>(st.para.tabs.size(), Limits::kMaxTabsPerParagraph));
        // The sheet is capped, but the style still applies in the body through styles_.
        if (doc_.sheet.size() < size_t(Limits::kMaxSheetEntries))
            doc_.sheet.push_back(SheetEntry{styleId_, styleIsChar_, name, st.chr, st.para.align});
        styles_[styleId_] = std::move(st);
    }
    styleId_ = -1;
    styleIsChar_ = false;
    styleIgnored_ = false;
    styleName_.clear();
    styleNameDone_ = false;
}

void Parser::closeDest(Group& closed)
{
    switch (closed.dest) {
    case Dest::FontTable:
        commitFont();
        // The fonts are now known, so the enclosing group finds its code page again.
        top().codePage = -1;
        break;
    case Dest::StyleSheet:
        commitStyle(closed);
        break;
    case Dest::LevelText:
        level_.text = levelText_;
        break;
    case Dest::ListLevel:
        // At most 9 levels are kept per list.
        if (listLevels_.size() < 9)
            listLevels_.push_back(level_);
        level_ = ListLevelDef{};
        break;
    case Dest::List:
        // A \listid that appears twice keeps the later list.
        listDefs_[listId_] = std::move(listLevels_);
        listLevels_.clear();
        listId_ = 0;
        break;
    case Dest::ListOverride:
        // An override without \ls is dropped. Starts are kept only when some level gave one.
        if (overrideLs_ > 0) {
            overrides_[overrideLs_] = overrideList_;
            if (std::any_of(lfoStarts_.begin(), lfoStarts_.end(), [](int v) { return v >= 0; }))
                overrideStarts_[overrideLs_] = lfoStarts_;
        }
        overrideLs_ = overrideList_ = 0;
        break;
    case Dest::LfoLevel:
        // A level's start counts only when the \lfolevel group held both \listoverridestartat and
        // \levelstartat. lfoLevel_ counts the groups, so the k-th group sets level k - 1.
        if (lfoStartGiven_ && lfoStart_ >= 0 && lfoLevel_ >= 0 && lfoLevel_ < 9)
            lfoStarts_[size_t(lfoLevel_)] = lfoStart_;
        break;
    case Dest::Pn:
        // The \pn group's numbering is copied into the paragraph state of the enclosing group, so
        // it outlives the group that stated it.
        if (own()) {
            ParaProps& para = top().para;
            para.pn = closed.para.pn;
            para.pnStart = closed.para.pnStart;
            para.pnBefore = closed.para.pnBefore;
            para.pnAfter = closed.para.pnAfter;
        }
        break;
    case Dest::PnTextBefore:
        if (own())
            top().para.pnBefore = closed.para.pnBefore;
        break;
    case Dest::PnTextAfter:
        if (own())
            top().para.pnAfter = closed.para.pnAfter;
        break;
    case Dest::DefChp:
        // \defchp gives the document's default size and font when it states them.
        if (closed.chr.halfPoints > 0) {
            doc_.defaultHalfPoints = closed.chr.halfPoints;
            doc_.defaultSizeGiven = true;
        }
        if (closed.chr.font >= 0)
            doc_.defaultFont = closed.chr.font;
        break;
    case Dest::Pict:
        finishPicture();
        break;
    default:
        break;
    }
}

// A SYMBOL field shows its character when it gives no result of its own.
void Parser::closeField(const Group& closed)
{
    const Field& f = fields_[size_t(closed.field)];
    // A field that showed a result, or that sits inside another field's instruction, adds nothing.
    if (f.hasResult || f.outer >= 0)
        return;
    QStringView s = QStringView(f.instr).trimmed();
    if (!s.startsWith(u"SYMBOL", Qt::CaseInsensitive) || (s.size() > 6 && !s[6].isSpace()))
        return;
    s = s.mid(6).trimmed();
    qsizetype n = 0;
    while (n < s.size() && !s[n].isSpace())
        ++n;
    const QStringView number = s.left(n);
    bool ok = false;
    // Example: "SYMBOL 0x2022" gives 8226. That is above 0xFF, so it is taken directly as the
    // Unicode character.
    const uint code = number.startsWith(u"0x", Qt::CaseInsensitive) ? number.mid(2).toUInt(&ok, 16)
                                                                   : number.toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0xFFFF)
        return;
    // \u: the number is a Unicode character; otherwise a byte of the
    // document's code page.
    if (code > 0xFF || s.mid(n).contains(u"\\u", Qt::CaseInsensitive)) {
        symbolText(char16_t(code));
        return;
    }
    const char byte = char(code);
    QString text;
    decoder_.decode(docCodePage_, &byte, 1, text);
    if (!text.isEmpty())
        symbolText(text[0].unicode());
}

// ---------------------------------------------------------------- control words

void Parser::word(Kw kw, int param)
{
    // Pending text belongs to the state before this word.
    flush();
    // \* asks only that an unknown word's group be passed over; a known word
    // after it is read as it is, and what follows stays part of the group.
    const bool ignorable = ignorableNext_;
    ignorableNext_ = false;
    if (ignorable && kw == Kw::Unknown) {
        enterSkip();
        return;
    }
    // When no state can be made, a destination that is not text is skipped whole, so that its
    // content does not leak into the body; other words are just ignored.
    if (changesGroup(kw) && !own()) {
        if (isDestination(kw) && !holdsText(kw))
            skipRest();
        return;
    }
    Group& g = top();
    const bool has = param != kNoParam;
    // Toggle words: no parameter or a nonzero one turns the property on, and 0 turns it off. \b,
    // \b2 and \b0 give 1, 1 and 0.
    const int on = has ? (param != 0) : 1;
    // A missing parameter gives 0. Indents may be negative, while spacing, padding and tab
    // positions pass lo = 0.
    auto twips = [&](int lo = -Limits::kMaxTwips) { return has ? clampInt(param, lo, Limits::kMaxTwips) : 0; };

    switch (kw) {
    case Kw::Unknown:
        break;

    // document
    case Kw::Ansi: docCodePage_ = 1252; g.codePage = -1; break;
    case Kw::Mac: docCodePage_ = 10000; g.codePage = -1; break;
    case Kw::Pc: docCodePage_ = 437; g.codePage = -1; break;
    case Kw::Pca: docCodePage_ = 850; g.codePage = -1; break;
    case Kw::Ansicpg:
        if (has && param > 0)
            docCodePage_ = param;
        g.codePage = -1;
        break;
    case Kw::Deff:
        if (has)
            doc_.defaultFont = param;
        g.codePage = -1;
        break;
    case Kw::Uc:
        g.uc = has ? clampInt(param, 0, 16) : 1;
        break;
    case Kw::U: {
        if (!has)
            break;
        int v = param;
        if (v < 0)
            v += 65536;
        if (v < 0 || v > 0xFFFF)
            v = 0xFFFD;
        const char16_t ch = char16_t(v);
        deliver(QStringView(&ch, 1));
        // Counting the fallback characters starts after the character has been delivered.
        skipCount_ = g.uc;
        break;
    }

    // destinations
    case Kw::Fonttbl: setDest(Dest::FontTable); break;
    // A second colour table replaces the first.
    case Kw::Colortbl: setDest(Dest::ColorTable); doc_.colours.clear(); break;
    case Kw::Stylesheet: setDest(Dest::StyleSheet); break;
    case Kw::Listtable: setDest(Dest::ListTable); break;
    case Kw::List:
        setDest(Dest::List);
        listLevels_.clear();
        listId_ = 0;
        break;
    case Kw::Listlevel:
        setDest(Dest::ListLevel);
        level_ = ListLevelDef{};
        break;
    case Kw::Leveltext:
        setDest(Dest::LevelText);
        levelText_.clear();
        break;
    case Kw::Levelnumbers: setDest(Dest::Ignore); break;
    case Kw::Listoverridetable: setDest(Dest::ListOverrideTable); break;
    case Kw::Listoverride:
        setDest(Dest::ListOverride);
        overrideLs_ = overrideList_ = 0;
        lfoStarts_.fill(-1);
        lfoLevel_ = -1;
        break;
    case Kw::Pict:
        setDest(Dest::Pict);
        pict_ = Picture{};
        pictKw_ = PictKw::Unknown;
        pictTooBig_ = false;
        nibble_ = -1;
        break;
    case Kw::Field:
        // A field inside another field's instruction records that field as its outer one. The
        // field's group and its inner groups carry the index, and the number of fields is capped.
        if (fields_.size() < 100000) {
            fields_.push_back(Field{QString(), g.dest == Dest::FieldInst ? g.instTarget : -1});
            g.field = int(fields_.size()) - 1;
        }
        break;
    case Kw::Fldinst:
        // An instruction outside any field is skipped.
        if (g.field < 0) {
            enterSkip();
            break;
        }
        setDest(Dest::FieldInst);
        g.instTarget = g.field;
        break;
    case Kw::Fldrslt: {
        // A result outside any field is read as plain body text.
        if (g.field < 0) {
            setDest(Dest::Body);
            break;
        }
        const Field& f = fields_[size_t(g.field)];
        if (f.outer >= 0) {
            // The result of a field inside another's instruction is part of that instruction.
            setDest(Dest::FieldInst);
            g.instTarget = f.outer;
            break;
        }
        setDest(Dest::Body);
        // A HYPERLINK result sets href on its group's characters, so every span of the result
        // carries the link. \plain and \s keep href, so restyling inside the result does not lose
        // it.
        const QString target = hyperlinkTarget(f.instr);
        if (!target.isEmpty()) {
            doc_.links.push_back(target);
            g.chr.href = int(doc_.links.size()) - 1;
            charChanged();
        }
        break;
    }
    // The content of these destinations is shown as body text.
    case Kw::Shppict: case Kw::Object: case Kw::Result:
        setDest(Dest::Body);
        break;
    case Kw::Upr:
        // ANSI text followed by its Unicode twin in {\*\ud}: the twin is read.
        skipNextGroup();
        break;
    case Kw::Ud:
        break;
    // The \pn group starts with no numbering. closeDest copies what it states to the enclosing
    // group.
    case Kw::Pn:
        setDest(Dest::Pn);
        g.para.pn = PnNone;
        g.para.pnStart = 1;
        g.para.pnBefore.clear();
        g.para.pnAfter.clear();
        break;
    case Kw::Pntxtb:
        setDest(Dest::PnTextBefore);
        g.para.pnBefore.clear();
        break;
    case Kw::Pntxta:
        setDest(Dest::PnTextAfter);
        g.para.pnAfter.clear();
        break;
    case Kw::Pnstart:
        g.para.pnStart = has ? clampInt(param, 0, 32767) : 1;
        break;
    // Row definitions within this group go to a nested level (see Trowd).
    case Kw::Nesttableprops:
        setDest(Dest::Body);
        g.nestProps = true;
        break;
    case Kw::Defchp:
        setDest(Dest::DefChp);
        g.chr = CharProps{};
        break;
    case Kw::Shp:
        // A new shape forgets the last shape's bounds and whether it had a picture.
        shapeHadPicture_ = false;
        std::fill(std::begin(shp_), std::end(shp_), 0);
        break;
    case Kw::Shpinst: setDest(Dest::ShapeInst); break;
    case Kw::Shprslt:
        // A shape that already gave a picture has its fallback result skipped, so the picture does
        // not show twice.
        if (shapeHadPicture_)
            enterSkip();
        else
            setDest(Dest::Body);
        break;
    case Kw::Sp:
        setDest(Dest::ShapeProp);
        spName_.clear();
        break;
    case Kw::Sn:
        setDest(Dest::ShapeName);
        spName_.clear();
        break;
    case Kw::Sv:
        // Only the value of the "pib" property, the shape's picture, is read.
        if (g.dest == Dest::ShapeProp && spName_ == u"pib")
            setDest(Dest::ShapePib);
        else
            enterSkip();
        break;
    case Kw::SkipDest:
        enterSkip();
        break;

    // paragraphs
    case Kw::Par: case Kw::Sect: case Kw::Page:
        // Only body text ends a paragraph. The level comes from the paragraph properties in force
        // at the mark.
        if (g.dest == Dest::Body)
            finishParagraph(levelOf(g.para));
        break;
    case Kw::Pard: {
        // \pard also clears intbl and itap, so a paragraph after it leaves the table unless \intbl
        // is stated again.
        g.para = ParaProps{};
        break;
    }
    case Kw::Plain: {
        // \plain resets the characters but keeps the link, like \s below.
        const int href = g.chr.href;
        g.chr = CharProps{};
        g.chr.href = href;
        g.codePage = -1;
        charChanged();
        break;
    }
    case Kw::Line: symbolText(0x2028); break;
    case Kw::Tab: symbolText(u'\t'); break;
    case Kw::Cell:
    case Kw::Nestcell:
        if (g.dest == Dest::Body) {
            // A \cell counts at level 1 or more, and \nestcell at 2 or more, even when the
            // paragraph lacked \intbl or \itap.
            const int level = std::max(kw == Kw::Cell ? 1 : 2, levelOf(g.para));
            finishParagraph(level);
            endCell(level);
        }
        break;
    case Kw::Row:
        if (g.dest == Dest::Body)
            endRow(1);
        break;
    case Kw::Nestrow:
        if (g.dest == Dest::Body)
            endRow(std::max(2, levelOf(g.para)));
        break;
    case Kw::Intbl: g.para.intbl = on; break;
    // \itap without a parameter means 1.
    case Kw::Itap: g.para.itap = has ? clampInt(param, 0, Limits::kMaxTableDepth) : 1; break;
    case Kw::Ql: g.para.align = Align::Left; break;
    case Kw::Qc: g.para.align = Align::Center; break;
    case Kw::Qr: g.para.align = Align::Right; break;
    case Kw::Qj: g.para.align = Align::Justify; break;
    case Kw::Li: g.para.li = twips(); break;
    case Kw::Ri: g.para.ri = twips(); break;
    case Kw::Fi: g.para.fi = twips(); break;
    case Kw::Sb: g.para.sb = twips(0); break;
    case Kw::Sa: g.para.sa = twips(0); break;
    case Kw::Tqr: g.para.nextTab = TabKind::Right; break;
    case Kw::Tqc: g.para.nextTab = TabKind::Center; break;
    case Kw::Tqdec: g.para.nextTab = TabKind::Decimal; break;
    case Kw::Tx:
        // A stop needs a position. The kind applies to one stop only: \tqr\tx4320\tx8640 gives a
        // right stop at 4320 and a left stop at 8640.
        if (has && g.para.tabs.size() < size_t(Limits::kMaxTabsPerParagraph))
            g.para.tabs.push_back(TabStop{twips(0), g.para.nextTab});
        g.para.nextTab = TabKind::Left;
        break;
    case Kw::Ls:
        // Inside an override, \ls is the override's number; elsewhere it puts the paragraph in
        // that list.
        if (g.dest == Dest::ListOverride)
            overrideLs_ = has ? param : 0;
        else
            g.para.ls = has ? std::max(0, param) : 0;
        break;
    case Kw::Ilvl: g.para.ilvl = has ? clampInt(param, 0, 8) : 0; break;
    // Only 0..8 count; anything else means no outline level.
    case Kw::Outlinelevel: g.para.outline = has && param >= 0 && param <= 8 ? param : -1; break;
    case Kw::S:
    case Kw::Cs:
    case Kw::Ds:
    case Kw::Ts:
        // In the style sheet these words begin an entry. \ds and \ts entries are read but never
        // stored.
        if (g.dest == Dest::StyleSheet) {
            styleId_ = has ? param : 0;
            styleIsChar_ = kw == Kw::Cs;
            styleIgnored_ = kw == Kw::Ds || kw == Kw::Ts;
        } else if (g.dest == Dest::Body && (kw == Kw::S || kw == Kw::Cs)) {
            const auto it = styles_.find(has ? param : 0);
            if (it == styles_.end())
                break;
            const int href = g.chr.href;
            g.chr = it->second.chr;
            g.chr.href = href;
            g.codePage = -1;
            charChanged();
            // Only a paragraph style replaces the paragraph properties, and it keeps the
            // paragraph's table membership.
            if (kw == Kw::S) {
                const bool intbl = g.para.intbl;
                const int itap = g.para.itap;
                g.para = it->second.para;
                g.para.intbl = intbl;
                g.para.itap = itap;
            }
        }
        break;
    case Kw::Pnlvlblt: g.para.pn = PnBullet; break;
    case Kw::Pnlvlbody:
        // Keeps an explicit number kind; turns none or bullet into decimal.
        if (g.para.pn == PnNone || g.para.pn == PnBullet)
            g.para.pn = PnDecimal;
        break;
    case Kw::Pndec: g.para.pn = PnDecimal; break;
    case Kw::Pnucltr: g.para.pn = PnUpperAlpha; break;
    case Kw::Pnlcltr: g.para.pn = PnLowerAlpha; break;
    case Kw::Pnucrm: g.para.pn = PnUpperRoman; break;
    case Kw::Pnlcrm: g.para.pn = PnLowerRoman; break;

    // characters
    case Kw::F:
        // In the font table \f begins an entry, storing any entry that lacked its ';'. The name's
        // bytes are decoded with the document's code page until \fcharset or \cpg says otherwise.
        if (g.dest == Dest::FontTable) {
            if (fontId_ >= 0)
                commitFont();
            fontId_ = has ? param : 0;
            fontCp_ = 0;
            g.codePage = docCodePage_;
        } else {
            g.chr.font = has ? param : 0;
            g.codePage = -1;
            charChanged();
        }
        break;
    // Half-points are clamped to 2..3276; \fs alone means 24.
    case Kw::Fs: g.chr.halfPoints = has ? clampInt(param, 2, 3276) : 24; charChanged(); break;
    case Kw::B: g.chr.bold = uint8_t(on); charChanged(); break;
    case Kw::I: g.chr.italic = uint8_t(on); charChanged(); break;
    case Kw::Strike: g.chr.strike = uint8_t(on); charChanged(); break;
    case Kw::V: g.chr.hidden = uint8_t(on); charChanged(); break;
    case Kw::Ul: g.chr.underline = on ? Underline::Single : Underline::None; charChanged(); break;
    case Kw::Ulnone: g.chr.underline = Underline::None; charChanged(); break;
    case Kw::Uld: g.chr.underline = on ? Underline::Dotted : Underline::None; charChanged(); break;
    case Kw::Uldash: g.chr.underline = on ? Underline::Dashed : Underline::None; charChanged(); break;
    case Kw::Uldashd: g.chr.underline = on ? Underline::DashDot : Underline::None; charChanged(); break;
    case Kw::Uldashdd: g.chr.underline = on ? Underline::DashDotDot : Underline::None; charChanged(); break;
    case Kw::Ulwave: g.chr.underline = on ? Underline::Wave : Underline::None; charChanged(); break;
    case Kw::Sub: g.chr.valign = on ? VAlign::Sub : VAlign::Normal; charChanged(); break;
    case Kw::Super: g.chr.valign = on ? VAlign::Super : VAlign::Normal; charChanged(); break;
    case Kw::Nosupersub: g.chr.valign = VAlign::Normal; charChanged(); break;
    // Colour 0 and a missing parameter mean "auto", kept as -1.
    case Kw::Cf: g.chr.fg = has && param > 0 ? param : -1; charChanged(); break;
    case Kw::Cb: g.chr.bg = has && param > 0 ? param : -1; charChanged(); break;

    case Kw::Emdash: symbolText(0x2014); break;
    case Kw::Endash: symbolText(0x2013); break;
    case Kw::Emspace: symbolText(0x2003); break;
    case Kw::Enspace: symbolText(0x2002); break;
    case Kw::Qmspace: symbolText(0x2005); break;
    case Kw::Bullet: symbolText(0x2022); break;
    case Kw::Lquote: symbolText(0x2018); break;
    case Kw::Rquote: symbolText(0x2019); break;
    case Kw::Ldblquote: symbolText(0x201C); break;
    case Kw::Rdblquote: symbolText(0x201D); break;
    case Kw::Zwj: symbolText(0x200D); break;
    case Kw::Zwnj: symbolText(0x200C); break;
    case Kw::Ltrmark: symbolText(0x200E); break;
    case Kw::Rtlmark: symbolText(0x200F); break;
    case Kw::Zwbo: symbolText(0x200B); break;

    // header tables
    case Kw::Fcharset:
        if (g.dest == Dest::FontTable) {
            // The charset picks the code page in which the font's name, and later text in this
            // font, is decoded.
            fontCp_ = codePageOfCharset(has ? param : 0);
            // Old Mac files call their Mac Roman fonts ANSI.
            if (fontCp_ == 1252 && docCodePage_ >= 10000 && docCodePage_ < 10100)
                fontCp_ = 0;
            g.codePage = fontCp_ ? fontCp_ : docCodePage_;
        }
        break;
    case Kw::Cpg:
        // \cpg states the code page directly and overrides \fcharset.
        if (g.dest == Dest::FontTable && has && param > 0) {
            fontCp_ = param;
            g.codePage = param;
        }
        break;
    case Kw::Red: red_ = has ? clampInt(param, 0, 255) : 0; colourGiven_ = true; break;
    case Kw::Green: green_ = has ? clampInt(param, 0, 255) : 0; colourGiven_ = true; break;
    case Kw::Blue: blue_ = has ? clampInt(param, 0, 255) : 0; colourGiven_ = true; break;
    case Kw::Listid:
        if (g.dest == Dest::List)
            listId_ = has ? param : 0;
        else if (g.dest == Dest::ListOverride)
            overrideList_ = has ? param : 0;
        break;
    case Kw::Levelnfc:
        if (g.dest == Dest::ListLevel)
            level_.nfc = has ? param : 0;
        break;
    case Kw::Levelstartat:
        if (g.dest == Dest::ListLevel)
            level_.start = has ? clampInt(param, 0, 32767) : 1;
        else if (g.dest == Dest::LfoLevel)
            lfoStart_ = has ? clampInt(param, 0, 32767) : 1;
        break;
    case Kw::Lfolevel:
        if (g.dest == Dest::ListOverride) {
            setDest(Dest::LfoLevel);
            ++lfoLevel_;
            lfoStart_ = -1;
            lfoStartGiven_ = false;
        } else {
            enterSkip();
        }
        break;
    case Kw::Listoverridestartat:
        if (g.dest == Dest::LfoLevel)
            lfoStartGiven_ = true;
        break;
    case Kw::Levellegal:
        // \levellegal alone turns legal numbering on.
        if (g.dest == Dest::ListLevel)
            level_.legal = has ? param != 0 : true;
        break;

    // pictures and shapes
    case Kw::Pngblip: pictKw_ = PictKw::Png; break;
    case Kw::Jpegblip: pictKw_ = PictKw::Jpeg; break;
    case Kw::Emfblip: pictKw_ = PictKw::Emf; break;
    case Kw::Wmetafile:
        pictKw_ = PictKw::Wmf;
        // The mapping mode is clamped to 1..8; \wmetafile alone means 8.
        pict_.mapMode = has ? clampInt(param, 1, 8) : 8;
        break;
    case Kw::Dibitmap: pictKw_ = PictKw::Dib; break;
    case Kw::Picw: pict_.picw = has ? clampInt(param, 0, 1000000) : 0; break;
    case Kw::Pich: pict_.pich = has ? clampInt(param, 0, 1000000) : 0; break;
    case Kw::Picwgoal: pict_.goalw = twips(0); break;
    case Kw::Pichgoal: pict_.goalh = twips(0); break;
    case Kw::Picscalex: pict_.scalex = has ? clampInt(param, 1, 1000) : 100; break;
    case Kw::Picscaley: pict_.scaley = has ? clampInt(param, 1, 1000) : 100; break;
    case Kw::Bin: {
        // \bin takes its bytes straight from the input, past any braces or backslashes they hold,
        // and always moves p_ past them. The bytes are kept only inside a picture and while the
        // size cap holds.
        const long long n = has ? std::max(0, param) : 0;
        const auto take = ptrdiff_t(std::min<long long>(n, end_ - p_));
        if (g.dest == Dest::Pict && !pictTooBig_) {
            if (pict_.data.size() + take > Limits::kMaxPictureBytes)
                pictTooBig_ = true;
            else
                pict_.data.append(reinterpret_cast<const char*>(p_), take);
        }
        p_ += take;
        break;
    }
    case Kw::Shpleft: if (has) shp_[0] = param; break;
    case Kw::Shptop: if (has) shp_[1] = param; break;
    case Kw::Shpright: if (has) shp_[2] = param; break;
    case Kw::Shpbottom: if (has) shp_[3] = param; break;

    // table rows and cells
    case Kw::Trowd:
        // Definitions in {\*\nesttableprops} go to the paragraph's level, clamped to at least 2;
        // all others go to level 1. \trowd starts the definition and the pending cell afresh.
        rowDefLevel_ = g.nestProps ? std::clamp(levelOf(g.para), 2, Limits::kMaxTableDepth) : 1;
        rowDef() = RowDef{};
        cellDef_ = CellDef{};
        borderOwner_ = BorderOwner::None;
        break;
    case Kw::Trgaph: rowDef().gaph = twips(0); break;
    case Kw::Trleft: rowDef().left = twips(); break;
    case Kw::Trql: rowDef().align = Align::Left; break;
    case Kw::Trqc: rowDef().align = Align::Center; break;
    case Kw::Trqr: rowDef().align = Align::Right; break;
    case Kw::Trpaddt: rowDef().pad[Top] = twips(0); break;
    case Kw::Trpaddl: rowDef().pad[Left] = twips(0); break;
    case Kw::Trpaddb: rowDef().pad[Bottom] = twips(0); break;
    case Kw::Trpaddr: rowDef().pad[Right] = twips(0); break;
    case Kw::Trbrdrt: case Kw::Trbrdrl: case Kw::Trbrdrb: case Kw::Trbrdrr: case Kw::Trbrdrh:
    case Kw::Trbrdrv: {
        static const int sides[] = {Top, Left, Bottom, Right, InsideH, InsideV};
        borderOwner_ = BorderOwner::Row;
        // Indexes by enum order: Trbrdrt, l, b, r, h, v map to Top, Left, Bottom, Right, InsideH,
        // InsideV.
        borderSide_ = sides[int(kw) - int(Kw::Trbrdrt)];
        *border() = Border{true, BorderStyle::Solid, 0, -1};
        break;
    }
    case Kw::Clbrdrt: case Kw::Clbrdrl: case Kw::Clbrdrb: case Kw::Clbrdrr: {
        static const int sides[] = {Top, Left, Bottom, Right};
        borderOwner_ = BorderOwner::Cell;
        borderSide_ = sides[int(kw) - int(Kw::Clbrdrt)];
        *border() = Border{true, BorderStyle::Solid, 0, -1};
        break;
    }
    // Paragraph borders other than the bottom one are not kept. With no owner, their \brdr* words
    // go nowhere.
    case Kw::Parabrdr: borderOwner_ = BorderOwner::None; break;
    case Kw::Parabrdrb:
        // A paragraph's bottom border; an empty paragraph with one is a
        // horizontal line.
        borderOwner_ = BorderOwner::None;
        g.para.bottomBorder = true;
        break;
    case Kw::Brdrs: case Kw::Brdrdb: case Kw::Brdrdot: case Kw::Brdrdash: case Kw::Brdrdashd:
    case Kw::Brdrdashdd: case Kw::Brdrinset: case Kw::Brdroutset: case Kw::Brdrengrave:
    case Kw::Brdremboss: case Kw::Brdrnone:
        if (Border* b = border()) {
            // The styles are in Kw order from Brdrs to Brdrnone.
            static const BorderStyle styles[] = {
                BorderStyle::Solid, BorderStyle::Double, BorderStyle::Dotted, BorderStyle::Dashed,
                BorderStyle::DotDash, BorderStyle::DotDotDash, BorderStyle::Inset, BorderStyle::Outset,
                BorderStyle::Groove, BorderStyle::Ridge, BorderStyle::None};
            b->style = styles[int(kw) - int(Kw::Brdrs)];
        }
        break;
    case Kw::Brdrw:
        if (Border* b = border())
            b->width = has ? clampInt(param, 0, 255) : 0;
        break;
    case Kw::Brdrcf:
        if (Border* b = border())
            b->colour = has && param > 0 ? param : -1;
        break;
    case Kw::Clcbpat: cellDef_.bg = has && param > 0 ? param : -1; break;
    case Kw::Clvmgf: cellDef_.vmerge = 1; break;
    case Kw::Clvmrg: cellDef_.vmerge = 2; break;
    case Kw::Clmgf: cellDef_.hmerge = 1; break;
    case Kw::Clmrg: cellDef_.hmerge = 2; break;
    // Word writes the top padding as \clpadl and the left one as \clpadt, and
    // every reader follows it.
    case Kw::Clpadl: cellDef_.pad[Top] = twips(0); break;
    case Kw::Clpadt: cellDef_.pad[Left] = twips(0); break;
    case Kw::Clpadr: cellDef_.pad[Right] = twips(0); break;
    case Kw::Clpadb: cellDef_.pad[Bottom] = twips(0); break;
    case Kw::Clvertalt: cellDef_.valign = 0; break;
    case Kw::Clvertalc: cellDef_.valign = 1; break;
    case Kw::Clvertalb: cellDef_.valign = 2; break;
    case Kw::Cellx:
        // Pushes the cell described since the last \cellx, up to the per-row cap. The right edge
        // may lie up to four times the twip limit. The next cell starts with no properties or
        // border.
        cellDef_.right = has ? clampInt(param, -Limits::kMaxTwips, 4 * Limits::kMaxTwips) : 0;
        if (rowDef().cells.size() < size_t(Limits::kMaxCellsPerRow))
            rowDef().cells.push_back(cellDef_);
        cellDef_ = CellDef{};
        borderOwner_ = BorderOwner::None;
        break;
    }
}

Border* Parser::border()
{
    switch (borderOwner_) {
    case BorderOwner::Row: return &rowDef().borders[borderSide_];
    case BorderOwner::Cell: return &cellDef_.borders[borderSide_];
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- paragraphs and tables

int Parser::levelOf(const ParaProps& p)
{
    // \intbl alone means level 1, and \itap counts even without \intbl. For example, \intbl\itap2
    // gives 2; neither gives 0, the body.
    const int level = p.intbl ? std::max(1, p.itap) : p.itap;
    return std::clamp(level, 0, Limits::kMaxTableDepth);
}

void Parser::finishParagraph(int level)
{
    // Properties are taken at the mark, so the last ones stated before \par apply to the whole
    // paragraph.
    Paragraph p = std::move(para_);
    para_ = Paragraph{};
    Group& g = top();
    p.props = g.para;
    // The mark's format never carries a link or hidden text.
    CharProps mark = g.chr;
    mark.href = -1;
    mark.hidden = 0;
    p.markFormat = formatOf(mark);
    // Lists are resolved here, in document order, so items count in the order they appear.
    p.list = resolveList(p.props);
    container(level).push_back(Block{std::move(p), nullptr});
}

std::vector<Block>& Parser::container(int level)
{
    // A body paragraph closes every open table, so it follows the table rather than landing in a
    // cell.
    if (level <= 0) {
        closeTables(0);
        return doc_.blocks;
    }
    // Deeper tables are closed and missing levels opened. For example, a level-2 paragraph while
    // only level 1 is open starts a nested table inside level 1's current cell.
    closeTables(size_t(level));
    openTables(size_t(level));
    return open_[size_t(level) - 1].cell.blocks;
}

void Parser::openTables(size_t depth)
{
    while (open_.size() < depth)
        open_.emplace_back();
}

void Parser::closeTables(size_t depth)
{
    // An interrupted table keeps what it has. Content after the last \cell becomes a cell, cells
    // after the last \row become a row with that level's current definition, and a table with no
    // rows is dropped.
    while (open_.size() > depth) {
        OpenTable t = std::move(open_.back());
        open_.pop_back();
        const size_t level = open_.size() + 1;
        if (!t.cell.blocks.empty())
            t.cells.push_back(std::move(t.cell));
        if (!t.cells.empty())
            t.table.rows.push_back(Row{rowDefs_[std::min(level, rowDefs_.size() - 1)], std::move(t.cells)});
        if (t.table.rows.empty())
            continue;
        auto table = std::make_unique<Table>(std::move(t.table));
        // The finished table becomes a block in the enclosing cell, or in the document at level 1.
        std::vector<Block>& parent = open_.empty() ? doc_.blocks : open_.back().cell.blocks;
        parent.push_back(Block{Paragraph{}, std::move(table)});
    }
}

void Parser::endCell(int level)
{
    // The level must already be open; callers reach it through container(), which opens it.
    OpenTable& t = open_[size_t(level) - 1];
    t.cells.push_back(std::move(t.cell));
    t.cell = Cell{};
}

void Parser::endRow(int level)
{
    // Text after the last \cell but before \row becomes the row's last cell.
    if (!para_.spans.empty()) {
        finishParagraph(level);
        endCell(level);
    }
    // Leaves exactly this level open, folding deeper tables into its current cell.
    closeTables(size_t(level));
    openTables(size_t(level));
    OpenTable& t = open_[size_t(level) - 1];
    if (!t.cell.blocks.empty())
        endCell(level);
    // The row takes its level's definition as it stands at \row.
    Row row{rowDefs_[size_t(level)], std::move(t.cells)};
    t.cells.clear();
    // Cells beyond the row's definition that hold nothing are a writer's slip.
    const size_t defined = row.def.cells.size();
    while (defined > 0 && row.cells.size() > defined) {
        const Cell& last = row.cells.back();
        const bool empty = std::all_of(last.blocks.begin(), last.blocks.end(), [](const Block& b) {
            return !b.table && b.para.spans.empty();
        });
        if (!empty)
            break;
        row.cells.pop_back();
    }
    // A row with neither cells nor a definition is not kept.
    if (row.cells.empty() && row.def.cells.empty())
        return;
    t.table.rows.push_back(std::move(row));
}

// Each paragraph of a list counts one item at its level. A level's list
// begins at its start number the first time and again after an item of a
// level above it, so sub-levels count afresh under each parent item; the
// label template (\leveltext) gives the text around the number, with the
// current numbers of the levels above where it names them.
int Parser::resolveList(const ParaProps& p)
{
    if (p.ls > 0) {
        lastPnInstance_ = -1;
        const int lvl = std::clamp(p.ilvl, 0, 8);
        const std::vector<ListLevelDef>* levels = nullptr;
        // \ls leads to the override, and the override to its list's levels. A missing link leaves
        // def null, giving a bullet list with default settings.
        if (const auto ov = overrides_.find(p.ls); ov != overrides_.end())
            if (const auto ld = listDefs_.find(ov->second); ld != listDefs_.end())
                levels = &ld->second;
        const ListLevelDef* def = levels && size_t(lvl) < levels->size() ? &(*levels)[size_t(lvl)] : nullptr;
        if (def && def->nfc == 255)
            return -1;  // a level without numbers or bullets
        ListPlace& place = listPlaces_[p.ls];
        // An item at one level ends the lists of all deeper levels. For items 1, 1.1, 1.2, 2, 2.1,
        // the item "2" clears level 1, so "2.1" becomes a new list that starts again at 1 with the
        // prefix "2.".
        for (int k = lvl + 1; k < 9; ++k)
            place.instance[k] = -1;
        if (place.instance[lvl] >= 0) {
            ++place.number[lvl];
            return place.instance[lvl];
        }
        ListInstance list;
        list.level = lvl;
        if (def) {
            list.nfc = def->nfc;
            list.start = def->start;
            if (const auto os = overrideStarts_.find(p.ls); os != overrideStarts_.end() && os->second[size_t(lvl)] >= 0)
                list.start = os->second[size_t(lvl)];
            const QString& text = def->text;
            // The first character is the template's length. Example: "\'04\'00.\'01." gives the
            // content "\0.\1." with its last placeholder at 2. For level 1 the prefix expands
            // "\0." to the parent's number followed by "." (such as "2."), and the suffix is ".".
            const int len = text.isEmpty() ? 0 : std::min<int>(text[0].unicode(), int(text.size()) - 1);
            const QString content = text.mid(1, len);
            // A bullet list shows the template's first character.
            if (list.nfc == 23) {
                if (!content.isEmpty())
                    list.bullet = content[0];
            } else {
                qsizetype last = -1;
                for (qsizetype i = 0; i < content.size(); ++i)
                    if (content[i].unicode() < 9)
                        last = i;
                if (last >= 0) {
                    auto expand = [&](QStringView part) {
                        QString out;
                        for (QChar c : part) {
                            const int k = c.unicode();
                            if (k >= 9) {
                                out.append(c);
                            } else if (k < lvl) {
                                // Legal numbering, or a level that is not known, shows the parent
                                // numbers in decimal. A parent not yet numbered shows 1.
                                const int nfc = def->legal || !levels || size_t(k) >= levels->size() ? 0 : (*levels)[size_t(k)].nfc;
                                out.append(formatNumber(std::max(1, place.number[k]), nfc));
                            }
                        }
                        return out;
                    };
                    list.prefix = expand(QStringView(content).left(last));
                    list.suffix = expand(QStringView(content).mid(last + 1));
                }
            }
        }
        doc_.lists.push_back(list);
        place.instance[lvl] = int(doc_.lists.size()) - 1;
        // The first item of a new list gets its start number.
        place.number[lvl] = list.start;
        return place.instance[lvl];
    }
    if (p.pn != PnNone) {
        // A \pn paragraph of the same kind as the previous \pn paragraph continues its list.
        if (p.pn == lastPnStyle_ && lastPnInstance_ >= 0)
            return lastPnInstance_;
        // Indexed by the Pn codes: none and decimal give 0, bullet 23, upper and lower letter 3
        // and 4, upper and lower roman 1 and 2.
        static const int nfcOfPn[] = {0, 23, 0, 3, 4, 1, 2};
        ListInstance list;
        list.nfc = nfcOfPn[std::clamp(p.pn, 0, 6)];
        list.start = p.pnStart;
        if (list.nfc == 23) {
            if (!p.pnBefore.isEmpty())
                list.bullet = p.pnBefore[0];
        } else if (!p.pnBefore.isEmpty() || !p.pnAfter.isEmpty()) {
            list.prefix = p.pnBefore;
            list.suffix = p.pnAfter;
        }
        doc_.lists.push_back(list);
        lastPnStyle_ = p.pn;
        lastPnInstance_ = int(doc_.lists.size()) - 1;
        return lastPnInstance_;
    }
    lastPnInstance_ = -1;
    return -1;
}

// ---------------------------------------------------------------- pictures

void Parser::pictHex(const uint8_t* b, const uint8_t* e)
{
    if (pictTooBig_)
        return;
    const qsizetype at = pict_.data.size();
    // Grows by the worst case (half the digits, plus one byte for a nibble carried over), then
    // shrinks to what was written. nibble_ carries across calls, so a byte split by a line end
    // still joins.
    const qsizetype room = (e - b) / 2 + 1;
    // Past the cap the whole picture is dropped, not just cut short.
    if (at + room > Limits::kMaxPictureBytes + 1) {
        pictTooBig_ = true;
        pict_.data.clear();
        return;
    }
    pict_.data.resize(at + room);
    char* out = pict_.data.data() + at;
    qsizetype n = 0;
    for (; b < e; ++b) {
        const int v = hexValue(*b);
        if (v < 0)
            continue;
        if (nibble_ < 0) {
            nibble_ = v;
        } else {
            out[n++] = char(nibble_ << 4 | v);
            nibble_ = -1;
        }
    }
    pict_.data.resize(at + n);
}

// A device-independent bitmap becomes a BMP file, which Qt reads, kept as PNG.
QByteArray pngFromDib(const QByteArray& dib)
{
    // The DIB must hold at least the 40-byte BITMAPINFOHEADER. Its bit count, compression and
    // colours-used fields lie at offsets 14, 16 and 32.
    if (dib.size() < 40)
        return {};
    auto u32 = [&dib](int at) {
        return uint32_t(uint8_t(dib[at])) | uint32_t(uint8_t(dib[at + 1])) << 8 | uint32_t(uint8_t(dib[at + 2])) << 16
            | uint32_t(uint8_t(dib[at + 3])) << 24;
    };
    const uint32_t headerSize = u32(0);
    const int bitCount = uint8_t(dib[14]) | uint8_t(dib[15]) << 8;
    const uint32_t compression = u32(16);
    uint32_t colours = u32(32);
    if (headerSize < 40 || headerSize > uint32_t(dib.size()) || colours > 256)
        return {};
    // A zero colour count at 8 bits or fewer means a full palette of 2^bits entries.
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    // The pixels follow the 14-byte file header, the info header and the palette. Example: 8 bits,
    // a 40-byte header and 0 colours give 14 + 40 + 1024 = 1078.
    uint32_t offset = 14 + headerSize + colours * 4;
    // Bitfield compression with a plain 40-byte header has three 4-byte masks before the pixels.
    if (compression == 3 && headerSize == 40)
        offset += 12;
    QByteArray bmp("BM");
    const uint32_t total = 14 + uint32_t(dib.size());
    // Writes the file size, the reserved zero and the pixel offset, each as four little-endian
    // bytes.
    for (uint32_t v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            bmp.append(char(v >> (8 * i)));
    bmp.append(dib);
    QImage image;
    if (!image.loadFromData(bmp, "BMP"))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void Parser::finishPicture()
{
    Picture pic = std::move(pict_);
    pict_ = Picture{};
    // An oversized or empty picture is dropped.
    if (pictTooBig_ || pic.data.isEmpty())
        return;
    const Dest parent = top().dest;
    // Pictures in any other destination are dropped.
    if (parent != Dest::Body && parent != Dest::ShapePib)
        return;
    // The bytes decide, not the keyword: some writers label a JPEG as PNG.
    if (pic.data.startsWith("\x89PNG\r\n\x1a\n")) {
        pic.kind = PictureKind::Png;
    } else if (pic.data.startsWith("\xFF\xD8\xFF")) {
        pic.kind = PictureKind::Jpeg;
    } else {
        // For other bytes the keyword decides. A picture with no known keyword is dropped, and a
        // DIB that Qt cannot read is dropped too.
        switch (pictKw_) {
        case PictKw::Emf: pic.kind = PictureKind::Emf; break;
        case PictKw::Wmf: pic.kind = PictureKind::Wmf; break;
        case PictKw::Dib:
            pic.data = pngFromDib(pic.data);
            if (pic.data.isEmpty())
                return;
            pic.kind = PictureKind::Png;
            break;
        default:
            return;
        }
    }
    if (parent == Dest::ShapePib) {
        // A shape's picture without a goal size takes the size of the shape's bounds.
        if (pic.goalw == 0 && shp_[2] > shp_[0])
            pic.goalw = std::min(shp_[2] - shp_[0], Limits::kMaxTwips);
        if (pic.goalh == 0 && shp_[3] > shp_[1])
            pic.goalh = std::min(shp_[3] - shp_[1], Limits::kMaxTwips);
        shapeHadPicture_ = true;
    }
    // A hidden picture is not shown, but it still counts as the shape's picture, so the shape's
    // result stays skipped.
    if (top().chr.hidden)
        return;
    doc_.pictures.push_back(std::move(pic));
    // The picture becomes its own span in the current format; it never merges with text spans.
    para_.spans.push_back(Span{QString(), currentFormat(), int(doc_.pictures.size()) - 1});
}

void Parser::finishDocument()
{
    // The last paragraph counts even when no \par ended it.
    flush();
    if (!para_.spans.empty())
        finishParagraph(levelOf(top().para));
    closeTables(0);
    done_ = true;
}

}  // namespace

bool parse(QByteArrayView input, bool utf8Literal, Document& out)
{
    // out starts empty, so on a false answer it stays empty.
    out = Document{};
    Parser parser(input, utf8Literal, out);
    return parser.run();
}

}  // namespace richtext::rtf
