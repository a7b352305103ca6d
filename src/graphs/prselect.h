// Graphics printing: the start of the graphics kit, the choice of the printer driver for graph
// printouts from the driver library GXPRINT.GXL (Files > GPrint), and the printout of the graph
// on the screen (key P on a graph).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/raster.h"
#include "print/prlib.h"
#include "print/prpdf.h"

namespace woof {

constexpr std::string_view kPrinterLibraryName = "GXPRINT.GXL";
constexpr std::string_view kDefaultPrinterDriver = "EPSON2H.PRD";

// The graphics printer driver chosen for graph printouts (kept in the session file).
extern std::string printerDriverName;

// Start-up of the graphics kit. printerDriverName becomes "EPSON2H.PRD" unless it already holds
// a valid driver name (the one the session file brought back). Nothing here can fail: a missing
// console font only means graph texts in a plain built-in font, which an ERROR window says.
void StartGraphicsKit();

// The selection window: lists the library's "*.PRD" drivers sixteen at a time and reads the
// number of the driver to use. TRUE after a valid choice (printerDriverName is then that
// driver) or Esc (it is kept); FALSE after an error of the library, which the window has shown.
bool SelectGraphicsPrinter();

// The driver printerDriverName from the library, for the text print; nullopt when the library or
// the driver cannot be read (the text print then goes out in the default driver's form).
std::optional<PrinterDriver> ChosenPrinterDriver();

// Prints `screen`, the graph on display, through the driver printerDriverName; a PDF driver draws
// `vector` on its page instead (and refuses to print without it, status -38). A failure is
// reported in an ERROR window on the text screen with the kit's status code; the graph driver
// restores the text screen afterwards. TRUE when the printout went to the printer.
bool DumpGraphScreen(const Raster& screen, const VectorDrawing& vector = {});

}  // namespace woof
