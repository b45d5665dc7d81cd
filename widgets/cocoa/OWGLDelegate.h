#pragma once

// The delegate of a styled list box's table view: it colours the rows' cells, the selected ones with the
// theme's selection colour since the native highlight is switched off. Never shown.

#include "platform/cocoa/Cocoa.h"

#include <wx/colour.h>

class OWGLDelegate : public NSTableView {
public:
    OWGLDelegate* init_m_selectionColor(const wxColour& foreground, const wxColour& selection);
    NSCell* tableView_dataCellForTableColumn_row(NSTableView* tableView, NSTableColumn* column,
                                                 NSInteger row);

    const wxColour& foregroundColor() const { return m_foregroundColor; }
    const wxColour& selectionColor() const { return m_selectionColor; }

private:
    wxColour m_foregroundColor;
    wxColour m_selectionColor;
};
