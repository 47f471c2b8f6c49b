// The four help pages of F1, framed with code page 437 box characters.
#include "selection/help_pages.h"

#include <array>
#include <string_view>

#include "platform/system_services.h"
#include "viewer/error_report.h"
#include "viewer/keys.h"

namespace {

constexpr int PageCount = 4;
constexpr int InnerRows = 23;
constexpr int InnerWidth = 68;
constexpr int FrameWidth = InnerWidth + 2;
constexpr uint8_t HelpAttribute = 0x07;

// Code page 437 single-line box drawing.
constexpr char BoxTopLeft = '\xDA';
constexpr char BoxTopRight = '\xBF';
constexpr char BoxBottomLeft = '\xC0';
constexpr char BoxBottomRight = '\xD9';
constexpr char BoxHorizontal = '\xC4';
constexpr char BoxVertical = '\xB3';

using PageText = std::array<std::string_view, InnerRows>;

// Rows 1 to 23 of each page, between the side bars.
constexpr std::array<PageText, PageCount> HelpPages = {{
    {{
        "                         Vistrel V2.0                               ",
        "         A viewer for GIF pictures on EGA and VGA displays          ",
        "                                                                    ",
        " Cursor Keys move the file cursor.   ESC key exits at any time.     ",
        "                                                                    ",
        "   F1  Help  (this screen)           F2  Set delay time             ",
        "   F3  Compressed Listing            F4  Detailed listing           ",
        "   F5  Sort files by Size            F6  Sort files by Date/Time    ",
        "   F7  Sort files by Name            F8  Sort files by Extension    ",
        "   F9  Display GIF File Info         F10 Display selected File(s)   ",
        "                                                                    ",
        " SPACE  BAR selects and unselects files.  The first selected  file  ",
        " will appear in red while it is being decoded, then in green  when  ",
        " it  is ready.  You may select multiple files  before  displaying.  ",
        " (The first file you select may not be unselected.)                 ",
        "                                                                    ",
        " ENTER  (or F10) views files.  If no files are selected, the  file  ",
        " under  the  cursor will be decoded and  displayed  onscreen.   If  ",
        " files  have previously been selected, they will be  displayed  in  ",
        " the  order selected.  When all files have been  displayed,  press  ",
        " enter  for the selection screen.                                   ",
        "                                                                    ",
        " Press ESC to return to file screen...any other key for next screen ",
    }},
    {{
        " F2 enters the delay between files (in seconds).  A negative entry  ",
        " specifies manual mode.  The default delay is five seconds.         ",
        "                                                                    ",
        " F3  and  F4  toggle between a two-column listing  and  a  listing  ",
        " compressed to show as many files on a single screen as  possible.  ",
        " If you have fewer than 46 files, these keys have no effect.        ",
        "                                                                    ",
        " F5,  F6, F7, and F8 sort the files by Size (F5), Date/Time  (F6),  ",
        " Name (F7) and Extension (F8).  Any sort causes selected files  to  ",
        " appear at the top of the listing.                                  ",
        "                                                                    ",
        " F9   displayes the GIF identifier, the GIF screen size,  and  the  ",
        " number  of  colors  in the picture and palette  of  the  encoding  ",
        " machine.   This information is retrieved from the header  of  the  ",
        " GIF file.                                                          ",
        "                                                                    ",
        " F10   displays the selected images, or decodes and  displays  the  ",
        " image under the file cursor, if no images are selected.            ",
        "                                                                    ",
        " While a partial image is on screen, the LEFT SHIFT key scrolls the ",
        " image UP, and the RIGHT SHIFT key scrolls the image down.          ",
        "                                                                    ",
        " Press ESC to return to file screen...any other key for next screen ",
    }},
    {{
        " Command Line Options                                               ",
        "                                                                    ",
        " Usage:  Vistrel {-options} {@}{drive:}{directory}{filename}.ext}}  ",
        "                                                                    ",
        " The options may be preceeded by either a dash (-) or a slash (/).  ",
        " Options available are:                                             ",
        "                                                                    ",
        "   a      Ahead Systems 640 x 480 (mode 38 decimal)                 ",
        "   g      Genoa 640 x 480 (mode 115 decimal)                        ",
        "   t      Tseng 640 x 480 (mode 37 decimal)                         ",
        "   v      VGA   640 x 480 (mode 18 decimal)                         ",
        "   m###   Use DECIMAL value ### to select 640 x 480                 ",
        "   f      Do not expand pictures; use only 640 x 350 modes.         ",
        " Default is EGA Mode 16, expanded. Vega 480 line mode is automatic. ",
        " The file specification is handled as follows:                      ",
        "   If  no  file  was specified, or a directory  name  was  entered  ",
        "     without a filename, the program assumes *.gif                  ",
        "   If no extension was given, the program assumes filename.gif      ",
        "   If no files are found, the program looks in the \\gif directory.  ",
        "                                                                    ",
        " A  filename  prefixed  with an @ invokes  slide  show  mode  (and  ",
        "   assumes the extension .sld), as explained on the next screen.    ",
        " Press ESC to return to file screen...any other key for next screen ",
    }},
    {{
        " Vistrel  can  automatically display slide shows scripted  with  a  ",
        " slide file.  The slide file contains a series of filenames  (each  ",
        " on its own line).  Wild cards and directories are permitted.       ",
        "                                                                    ",
        "   The following options may be included in the slide file:         ",
        "   -d##  Sets delay time.  A negative entry specifies manual mode.  ",
        "                                                                    ",
        "   -q    Exits slide file.                                          ",
        "                                                                    ",
        " Slide Files REPEAT until the ESC key is pressed,                   ",
        "   or a -q entry is found!                                          ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        "                                                                    ",
        " Press ESC to return to file screen...any other key for next screen ",
    }},
}};

consteval bool everyRowFitsTheFrame() {
    for (const PageText& page : HelpPages)
        for (std::string_view row : page)
            if (row.size() != InnerWidth)
                return false;
    return true;
}
static_assert(everyRowFitsTheFrame(), "every help row is 68 characters between the bars");

void putFrameRow(char left, char fill, char right, int row) {
    char line[FrameWidth + 1];
    line[0] = left;
    for (int i = 1; i <= InnerWidth; ++i)
        line[i] = fill;
    line[FrameWidth - 1] = right;
    line[FrameWidth] = '\0';
    putTextAt(line, HelpAttribute, 0, row);
}

void putTextRow(std::string_view text, int row) {
    char line[FrameWidth + 1];
    line[0] = BoxVertical;
    text.copy(line + 1, InnerWidth);
    line[FrameWidth - 1] = BoxVertical;
    line[FrameWidth] = '\0';
    putTextAt(line, HelpAttribute, 0, row);
}

} // namespace

void showHelpPages() {
    enterTextMode();
    setCursor(0, HiddenCursorRow);
    for (int page = 0; page < PageCount; ++page) {
        putFrameRow(BoxTopLeft, BoxHorizontal, BoxTopRight, 0);
        for (int row = 0; row < InnerRows; ++row)
            putTextRow(HelpPages[static_cast<size_t>(page)][static_cast<size_t>(row)], row + 1);
        putFrameRow(BoxBottomLeft, BoxHorizontal, BoxBottomRight, InnerRows + 1);
        if (isEscapeKey(readKey()))
            return;
    }
}
