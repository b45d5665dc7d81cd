/*
 * Builds fake Cocoa views for wxWidgets windows and implements the calls that style them, so the
 * results can be read back in memory. One shared state owns the objects made or adopted here and
 * maps each window to its view. An attach call registers a view, cocoaPeerView finds it, and
 * styling calls then change its fields. CGColors stand apart: they are reference counted and
 * tracked in a set until their count reaches zero or a reset deletes them.
 */
#include "platform/cocoa/Simulation.h"

#include <algorithm>
#include <map>
#include <memory>

const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";

namespace {

struct State {
    std::vector<std::unique_ptr<NSObject>> objects;
    std::vector<NSObject*> adopted;
    // Lookup only, since the views are owned by objects. Attaching to a window again redirects the
    // lookup, while the earlier view lives on until reset.
    std::map<const wxWindow*, NSView*> peers;
    std::set<CGColorRef> colours;
};

State& state() {
    static State s;
    return s;
}

// The returned pointer is borrowed: the shared state deletes the object on reset, so callers must
// not.
template <typename T> T* make() {
    T* object = new T;
    state().objects.emplace_back(object);
    return object;
}

NSColorSpace calibratedRGB;

} // namespace

// Views are friends of the simulation, which builds them.
void CocoaSimulation::reset() {
    State& s = state();
    // The set holds raw pointers, so replacing the state would not free the colours; they are
    // deleted first, whatever their count.
    for (CGColorRef colour : s.colours)
        delete colour;
    s = State();
}

NSButton* CocoaSimulation::attachButton(const wxWindow* window, const std::string& title) {
    NSButton* button = make<NSButton>();
    button->m_cell = make<NSButtonCell>();
    NSAttributedString* text = make<NSAttributedString>();
    text->m_text = title;
    button->m_title = text;
    button->m_window = make<NSWindow>();
    state().peers[window] = button;
    return button;
}

NSBox* CocoaSimulation::attachBox(const wxWindow* window) {
    NSBox* box = make<NSBox>();
    box->m_titleCell = make<NSTextFieldCell>();
    box->m_window = make<NSWindow>();
    state().peers[window] = box;
    return box;
}

NSTextField* CocoaSimulation::attachTextField(const wxWindow* window) {
    NSTextField* field = make<NSTextField>();
    field->m_window = make<NSWindow>();
    state().peers[window] = field;
    return field;
}

NSScrollView* CocoaSimulation::attachTextView(const wxWindow* window) {
    NSScrollView* scroll = make<NSScrollView>();
    NSTextView* text = make<NSTextView>();
    // The scroll view and its document view share one window, so both reach the same field editor.
    scroll->m_window = text->m_window = make<NSWindow>();
    scroll->m_documentView = text;
    state().peers[window] = scroll;
    return scroll;
}

NSScrollView* CocoaSimulation::attachListBox(const wxWindow* window) {
    NSScrollView* scroll = make<NSScrollView>();
    NSTableView* table = make<NSTableView>();
    table->m_column = make<NSTableColumn>();
    table->m_column->m_dataCell = make<NSCell>();
    scroll->m_window = table->m_window = make<NSWindow>();
    scroll->m_documentView = table;
    state().peers[window] = scroll;
    return scroll;
}

void CocoaSimulation::selectRows(NSTableView* table, const std::set<NSInteger>& rows) {
    table->m_selectedRows = rows;
}

int CocoaSimulation::liveCGColors() {
    return static_cast<int>(state().colours.size());
}

const std::vector<NSObject*>& CocoaSimulation::adopted() {
    return state().adopted;
}

NSView* cocoaPeerView(const wxWindow* window) {
    const auto found = state().peers.find(window);
    return found == state().peers.end() ? nullptr : found->second;
}

// Takes ownership, so an object must be handed over once and must not come from make(), or two
// owners would delete it.
void cocoaAdoptObject(NSObject* object) {
    state().objects.emplace_back(object);
    state().adopted.push_back(object);
}

NSColor* NSColor::colorWithCalibratedRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                          CGFloat alpha) {
    NSColor* colour = make<NSColor>();
    colour->m_red = red;
    colour->m_green = green;
    colour->m_blue = blue;
    colour->m_alpha = alpha;
    return colour;
}

NSColorSpace* NSColor::colorSpace() const {
    return &calibratedRGB;
}

void NSColor::getComponents(CGFloat* components) const {
    components[0] = m_red;
    components[1] = m_green;
    components[2] = m_blue;
    components[3] = m_alpha;
}

// Null is enough here because CGColorCreate ignores its colour space argument.
CGColorSpaceRef NSColorSpace::CGColorSpace() const {
    return nullptr;
}

// Reads exactly four values, the number getComponents writes.
CGColorRef CGColorCreate(CGColorSpaceRef, const CGFloat* components) {
    CGColorRef colour = new CGColor;
    std::copy(components, components + 4, colour->components);
    state().colours.insert(colour);
    return colour;
}

void CGColorRelease(CGColorRef colour) {
    // A colour no longer in the set is ignored before its count is read, as its memory may already
    // be gone.
    if (!colour || !state().colours.count(colour)) return;
    if (--colour->references == 0) {
        state().colours.erase(colour);
        delete colour;
    }
}

void CALayer::setBorderColor(CGColorRef colour) {
    // A layer keeps the colour it is given and lets go of the one it had.
    if (colour) ++colour->references;
    // Released only after the new colour is retained: setting the same colour again takes a count
    // of 1 to 2 and back, where the reverse order would delete it at 0.
    CGColorRelease(m_borderColor);
    m_borderColor = colour;
}

void NSView::setWantsLayer(BOOL wants) {
    m_wantsLayer = wants;
    // The layer is made once and kept when layers are turned off, so its border survives.
    if (wants && !m_layer) m_layer = make<CALayer>();
}

NSMutableAttributedString* NSMutableAttributedString::alloc() {
    return make<NSMutableAttributedString>();
}

NSMutableAttributedString*
NSMutableAttributedString::initWithAttributedString(const NSAttributedString* other) {
    m_text = other->m_text;
    m_runs = other->m_runs;
    return this;
}

void NSMutableAttributedString::addAttribute_value_range(const NSAttributedStringKey& name, NSObject* value,
                                                         NSRange range) {
    // Runs are appended without merging, so overlapping ranges all stay, in call order.
    m_runs.push_back(Run{range, {{name, value}}});
}

NSTextView* NSWindow::fieldEditor_forObject(BOOL create, NSObject* object) {
    if (!m_fieldEditor && create) m_fieldEditor = make<NSTextView>();
    // The client is recorded even when no editor exists and none is created, in which case the
    // result is null.
    m_client = object;
    return m_fieldEditor;
}
