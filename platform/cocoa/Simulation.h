#pragma once

// What tests use to set up and inspect the simulated Cocoa views (Cocoa.h): each native view is made
// for a wxWidgets window as its peer would expose it, and read back after the styling calls.

#include "platform/cocoa/Cocoa.h"

#include <set>

struct CocoaSimulation {
    // Forgets every view, colour and object; CGColors still alive are no longer counted.
    static void reset();

    // The peer views, in the shapes the styling code expects; each belongs to a window of its own.
    static NSButton* attachButton(const wxWindow* window, const std::string& title);
    static NSBox* attachBox(const wxWindow* window);
    static NSTextField* attachTextField(const wxWindow* window);
    static NSScrollView* attachTextView(const wxWindow* window); // multi-line: document view is an NSTextView
    static NSScrollView* attachListBox(const wxWindow* window);  // document view is an NSTableView
    static void selectRows(NSTableView* table, const std::set<NSInteger>& rows);

    // CGColors made and not yet released to a count of zero.
    static int liveCGColors();
    // Every object the styling code handed over (delegates).
    static const std::vector<NSObject*>& adopted();
};
