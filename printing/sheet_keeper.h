#pragma once

namespace horomi {

struct SheetContent;  // printing/print_worksheets.h

// A printer that keeps a job's worksheet whole, as what it shows, rather
// than as its drawings (the preview's recording): it can draw the sheet
// again on any page later. Found through Printer::sheetKeeper.
class SheetKeeper {
public:
    virtual ~SheetKeeper() = default;

    // Offers the open job's worksheet, before it is drawn. True: it copied
    // what it needs, and the job gets no drawing of it. False: it keeps none
    // (a second sheet on one page), and the sheet is drawn as on any printer.
    virtual bool keepSheet(const SheetContent& sheet) = 0;
};

}  // namespace horomi
