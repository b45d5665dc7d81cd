#pragma once

// Our own declarations of the few Cocoa calls that the macOS control styling makes, so that the code
// compiles and is tested here. Each Objective-C message is a method of the same name (the parts of a
// multi-part selector joined by underscores); each view records what it was told, and a test reads it
// back (Simulation.h). Only what that code calls is declared.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class wxWindow;

typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
typedef double CGFloat;
typedef long NSInteger;
typedef unsigned long NSUInteger;

struct NSRange {
    NSUInteger location, length;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
    return NSRange{location, length};
}

enum { NSBezelStyleSmallSquare = 10 };
enum { NSButtonTypeMomentaryChange = 5 };
enum { NSTableViewStylePlain = 4 };
enum { NSTableViewSelectionHighlightStyleNone = -1 };

// Every simulated object belongs to the simulation and lives until it is reset, as the never-released
// objects of the styling code would live for the program's life.
class NSObject {
public:
    virtual ~NSObject() = default;
    NSObject* init() { return this; }
};

class NSColor : public NSObject {
public:
    static NSColor* colorWithCalibratedRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                            CGFloat alpha);
    CGFloat redComponent() const { return m_red; }
    CGFloat greenComponent() const { return m_green; }
    CGFloat blueComponent() const { return m_blue; }
    CGFloat alphaComponent() const { return m_alpha; }
    struct NSColorSpace* colorSpace() const;
    NSInteger numberOfComponents() const { return 4; }
    void getComponents(CGFloat* components) const;

private:
    CGFloat m_red = 0, m_green = 0, m_blue = 0, m_alpha = 0;
};

struct NSColorSpace {
    struct CGColorSpace* CGColorSpace() const;
};
typedef struct CGColorSpace* CGColorSpaceRef;

// A reference-counted colour of Core Graphics: made with a count of one, retained by the layers it is
// given to; the simulation counts what is still alive.
struct CGColor {
    CGFloat components[4];
    int references = 1;
};
typedef CGColor* CGColorRef;
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
void CGColorRelease(CGColorRef color);

typedef std::string NSAttributedStringKey;
extern const NSAttributedStringKey NSForegroundColorAttributeName;

class NSAttributedString : public NSObject {
public:
    struct Run {
        NSRange range;
        std::map<NSAttributedStringKey, NSObject*> attributes;
    };
    NSUInteger length() const { return m_text.size(); }
    const std::string& string() const { return m_text; }
    const std::vector<Run>& runs() const { return m_runs; }

protected:
    std::string m_text;
    std::vector<Run> m_runs;
    friend class NSMutableAttributedString;
    friend struct CocoaSimulation;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    static NSMutableAttributedString* alloc();
    NSMutableAttributedString* initWithAttributedString(const NSAttributedString* other);
    void addAttribute_value_range(const NSAttributedStringKey& name, NSObject* value, NSRange range);
};

class CALayer : public NSObject {
public:
    void setMasksToBounds(BOOL masks) { m_masksToBounds = masks; }
    void setBorderWidth(CGFloat width) { m_borderWidth = width; }
    void setBorderColor(CGColorRef color);
    BOOL masksToBounds() const { return m_masksToBounds; }
    CGFloat borderWidth() const { return m_borderWidth; }
    CGColorRef borderColor() const { return m_borderColor; }

private:
    BOOL m_masksToBounds = NO;
    CGFloat m_borderWidth = 0;
    CGColorRef m_borderColor = nullptr;
};

class NSWindow;

class NSView : public NSObject {
public:
    void setWantsLayer(BOOL wants);
    BOOL wantsLayer() const { return m_wantsLayer; }
    CALayer* layer() const { return m_layer; }
    NSWindow* window() const { return m_window; }

private:
    BOOL m_wantsLayer = NO;
    CALayer* m_layer = nullptr;
    NSWindow* m_window = nullptr;
    friend struct CocoaSimulation;
};

class NSCell : public NSObject {
public:
    void setBackgroundColor(NSColor* color) { m_backgroundColor = color; }
    void setTextColor(NSColor* color) { m_textColor = color; }
    void setDrawsBackground(BOOL draws) { m_drawsBackground = draws; }
    NSColor* backgroundColor() const { return m_backgroundColor; }
    NSColor* textColor() const { return m_textColor; }
    BOOL drawsBackground() const { return m_drawsBackground; }

private:
    NSColor* m_backgroundColor = nullptr;
    NSColor* m_textColor = nullptr;
    BOOL m_drawsBackground = NO;
};
typedef NSCell NSButtonCell;
typedef NSCell NSTextFieldCell;

class NSButton : public NSView {
public:
    NSButtonCell* cell() const { return m_cell; }
    NSAttributedString* attributedTitle() const { return m_title; }
    void setAttributedTitle(NSAttributedString* title) { m_title = title; }
    void setBezelStyle(NSInteger style) { m_bezelStyle = style; }
    void setBordered(BOOL bordered) { m_bordered = bordered; }
    void setButtonType(NSInteger type) { m_buttonType = type; }
    NSInteger bezelStyle() const { return m_bezelStyle; }
    BOOL isBordered() const { return m_bordered; }
    NSInteger buttonType() const { return m_buttonType; }

private:
    NSButtonCell* m_cell = nullptr;
    NSAttributedString* m_title = nullptr;
    NSInteger m_bezelStyle = 1;
    BOOL m_bordered = YES;
    NSInteger m_buttonType = 0;
    friend struct CocoaSimulation;
};

class NSBox : public NSView {
public:
    NSTextFieldCell* titleCell() const { return m_titleCell; }
    void setBorderColor(NSColor* color) { m_borderColor = color; }
    NSColor* borderColor() const { return m_borderColor; }

private:
    NSTextFieldCell* m_titleCell = nullptr;
    NSColor* m_borderColor = nullptr;
    friend struct CocoaSimulation;
};

// The views that can take the text colour, the background and (the field editor) the insertion point.
class NSText : public NSView {
public:
    void setTextColor(NSColor* color) { m_textColor = color; }
    void setBackgroundColor(NSColor* color) { m_backgroundColor = color; }
    void setInsertionPointColor(NSColor* color) { m_insertionPointColor = color; }
    NSColor* textColor() const { return m_textColor; }
    NSColor* backgroundColor() const { return m_backgroundColor; }
    NSColor* insertionPointColor() const { return m_insertionPointColor; }

private:
    NSColor* m_textColor = nullptr;
    NSColor* m_backgroundColor = nullptr;
    NSColor* m_insertionPointColor = nullptr;
};
typedef NSText NSTextField;
typedef NSText NSTextView;

class NSWindow : public NSObject {
public:
    // The window's shared field editor, made on the first request when create is YES; the simulation
    // records which view it was asked for last.
    NSTextView* fieldEditor_forObject(BOOL create, NSObject* object);
    NSObject* lastFieldEditorClient() const { return m_client; }

private:
    NSTextView* m_fieldEditor = nullptr;
    NSObject* m_client = nullptr;
};

class NSScrollView : public NSView {
public:
    NSView* documentView() const { return m_documentView; }

private:
    NSView* m_documentView = nullptr;
    friend struct CocoaSimulation;
};

class NSTableColumn : public NSObject {
public:
    NSCell* dataCell() const { return m_dataCell; }

private:
    NSCell* m_dataCell = nullptr;
    friend struct CocoaSimulation;
};

class NSTableView : public NSView {
public:
    void setStyle(NSInteger style) { m_style = style; }
    void setSelectionHighlightStyle(NSInteger style) { m_highlightStyle = style; }
    void setDelegate(NSObject* delegate) { m_delegate = delegate; }
    NSInteger style() const { return m_style; }
    NSInteger selectionHighlightStyle() const { return m_highlightStyle; }
    NSObject* delegate() const { return m_delegate; }
    BOOL isRowSelected(NSInteger row) const { return m_selectedRows.count(row) ? YES : NO; }
    NSTableColumn* column() const { return m_column; }

private:
    NSInteger m_style = 0;
    NSInteger m_highlightStyle = 0;
    NSObject* m_delegate = nullptr;
    std::set<NSInteger> m_selectedRows;
    NSTableColumn* m_column = nullptr;
    friend struct CocoaSimulation;
};

// The native view a window's peer exposes: the button of a button or check box, the scroll view of a
// list box or multi-line text control, the box of a static box, the text field of a text control; null
// for a window the simulation was not told about.
NSView* cocoaPeerView(const wxWindow* window);

// Objects made by the styling code itself (the delegate) are handed to the simulation, which keeps them.
template <typename T> T* cocoaAdopt(T* object);
void cocoaAdoptObject(NSObject* object);
template <typename T> T* cocoaAdopt(T* object) {
    cocoaAdoptObject(object);
    return object;
}
