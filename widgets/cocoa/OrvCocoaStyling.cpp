/*
 * Applies theme colours to the native Cocoa views behind wx controls. The functions that style a
 * control look up its view, do nothing when it is not of the expected class, and otherwise set its
 * colours, border or button type. Rows of a list box are coloured later, when the table view asks
 * its OWGLDelegate for each cell. OWGLListBoxOnLeftUp touches no native view and just queues a
 * selection event.
 */
#include "widgets/cocoa/OrvCocoaStyling.h"

// On this platform the Cocoa calls are answered by the stand-in's simulation.
#include "platform/cocoa/Cocoa.h"
#include "widgets/cocoa/OWGLDelegate.h"

#include <wx/anybutton.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

// The colour's own alpha is not used: the views get opaque colours. An unset palette slot (the window
// palette leaves some) gives no colour, and the view keeps its own.
NSColor* nativeColour(const wxColour& colour) {
    if (!colour.IsOk()) return nullptr;
    return NSColor::colorWithCalibratedRed_green_blue_alpha(colour.Red() / 255.0, colour.Green() / 255.0,
                                                            colour.Blue() / 255.0, 1.0);
}

// Needs a non-null colour of at most four components, the size of the array; those from
// nativeColour have red, green, blue and alpha. The caller owns the result and must release it.
CGColorRef cgColour(NSColor* colour) {
    CGFloat components[4];
    colour->getComponents(components);
    return CGColorCreate(colour->colorSpace()->CGColorSpace(), components);
}

// Works on a copy of the current title, so its other attributes, such as the font, survive.
// Callers check that the colour is valid.
void colourTitle(NSButton* button, const wxColour& text) {
    NSMutableAttributedString* title =
        NSMutableAttributedString::alloc()->initWithAttributedString(button->attributedTitle());
    title->addAttribute_value_range(NSForegroundColorAttributeName, nativeColour(text),
                                    NSMakeRange(0, title->length()));
    button->setAttributedTitle(title);
}

// A layer-backed view whose layer clips to its bounds and has a one-point border of the colour.
void frameLayer(NSView* view, NSColor* colour) {
    view->setWantsLayer(YES);
    view->layer()->setMasksToBounds(YES);
    view->layer()->setBorderWidth(1.0);
    CGColorRef border = cgColour(colour);
    view->layer()->setBorderColor(border);
    CGColorRelease(border);
}

// The cast gives null for a null view as well as for one of another class, so callers need a
// single check.
template <typename View> View* peer(const wxWindow* window) {
    return dynamic_cast<View*>(cocoaPeerView(window));
}

} // namespace

OWGLDelegate* OWGLDelegate::init_m_selectionColor(const wxColour& foreground, const wxColour& selection) {
    if (!NSTableView::init()) return nullptr;
    m_foregroundColor = foreground;
    m_selectionColor = selection;
    return this;
}

NSCell* OWGLDelegate::tableView_dataCellForTableColumn_row(NSTableView* tableView, NSTableColumn* column,
                                                           NSInteger row) {
    NSCell* cell = column ? column->dataCell() : nullptr;
    if (!cell) return cell;
    cell->setTextColor(nativeColour(m_foregroundColor));
    if (tableView->isRowSelected(row)) {
        cell->setBackgroundColor(nativeColour(m_selectionColor));
        cell->setDrawsBackground(YES);
    } else {
        // The rows of a column share its cell, so the background switched on for a selected row
        // must be switched off here, or later rows would be filled too.
        cell->setDrawsBackground(NO);
    }
    return cell;
}

// Each colour is applied on its own, and an unset one leaves that part as it is; bezel, border and
// button type change either way.
void OWGLInitButton(wxAnyButton* button, const wxColour& background, const wxColour& text) {
    NSButton* view = peer<NSButton>(button);
    if (!view) return;
    if (background.IsOk()) view->cell()->setBackgroundColor(nativeColour(background));
    if (text.IsOk()) colourTitle(view, text);
    view->setBezelStyle(NSBezelStyleSmallSquare);
    view->setBordered(NO);
    view->setButtonType(NSButtonTypeMomentaryChange);
}

void OWGLInitBitmapButton(wxBitmapButton* button) {
    NSButton* view = peer<NSButton>(button);
    if (!view) return;
    view->setBordered(NO);
    view->setButtonType(NSButtonTypeMomentaryChange);
}

// Leaves the title, border and button type as they are.
void OWGLSetButtonBackgroundColor(wxAnyButton* button, const wxColour& colour) {
    NSButton* view = peer<NSButton>(button);
    if (view && colour.IsOk()) view->cell()->setBackgroundColor(nativeColour(colour));
}

void OWGLInitCheckBox(wxCheckBox* checkBox, const wxColour& text) {
    NSButton* view = peer<NSButton>(checkBox);
    if (view && text.IsOk()) colourTitle(view, text);
}

void OWGLInitStaticBox(wxStaticBox* box, const wxColour& colour) {
    NSBox* view = peer<NSBox>(box);
    NSColor* native = nativeColour(colour);
    // An unset colour has become null here, and frameLayer would dereference it.
    if (!view || !native) return;
    view->titleCell()->setTextColor(native);
    view->setBorderColor(native);
    frameLayer(view, native);
}

void OWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour) {
    NSView* native = cocoaPeerView(text);
    NSText* view = nullptr;
    if (text->HasFlag(wxTE_MULTILINE)) {
        auto* scroll = dynamic_cast<NSScrollView*>(native);
        view = scroll ? dynamic_cast<NSTextView*>(scroll->documentView()) : nullptr;
        if (view && textColour.IsOk()) view->setTextColor(nativeColour(textColour));
    } else {
        view = dynamic_cast<NSTextField*>(native);
    }
    if (!view) return;
    // The insertion point is drawn by the window's field editor, not by the field, so the view
    // must already be in a window; YES has the editor created if there is none.
    if (view->window() && textColour.IsOk())
        if (NSTextView* editor = view->window()->fieldEditor_forObject(YES, view))
            editor->setInsertionPointColor(nativeColour(textColour));
    if (background.IsOk()) view->setBackgroundColor(nativeColour(background));
}

void OWGLInitListBox(wxListBox* listBox, const wxColour& text, const wxColour& selection,
                     const wxColour& border) {
    auto* scroll = peer<NSScrollView>(listBox);
    NSTableView* table = scroll ? dynamic_cast<NSTableView*>(scroll->documentView()) : nullptr;
    if (!table) return;
    scroll->setWantsLayer(YES);
    if (border.IsOk()) frameLayer(table, nativeColour(border));
    table->setStyle(NSTableViewStylePlain);
    // With the native highlight off, only the delegate's cell background marks a selected row, so
    // this setting and the delegate belong together.
    table->setSelectionHighlightStyle(NSTableViewSelectionHighlightStyleNone);
    // The table view does not own its delegate; it is never released and outlives the list box.
    table->setDelegate(cocoaAdopt(new OWGLDelegate)->init_m_selectionColor(text, selection));
}

void OWGLListBoxOnLeftUp(wxMouseEvent&, wxListBox* listBox) {
    // QueueEvent takes ownership, so the event is not deleted here. It is handled later, but
    // carries the selection as read now.
    auto* event = new wxCommandEvent(wxEVT_LISTBOX, listBox->GetId());
    event->SetEventObject(listBox);
    event->SetInt(listBox->GetSelection());
    listBox->GetEventHandler()->QueueEvent(event);
}
