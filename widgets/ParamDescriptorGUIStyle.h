#pragma once
// The style record handed to every descriptor control; the theme writes its content rescale into it.

namespace OrvaneWidgets {

struct ParamDescriptorGUIStyle {
    // 0: each next control below the previous one; 1: to its right.
    int m_layoutDirection = 0;
    // Nested parameter maps: 0 in place, 1 one notebook page each, 2 in a pop-up.
    int m_subPanelMode = 0;
    // 1 when the owning panel navigates nested maps in a tree control.
    int m_treeNavigation = 0;
    // Bitmap and border scale of the display.
    double m_contentRescale = 1.0;
    bool m_centerHorizontal = false;
    bool m_centerVertical = false;
    bool m_fixedWidthTabs = false;
    // Switching between parameter-map alternatives of one bind starts the new map empty.
    bool m_emptyAlternative = false;
    // Border in pixels around every item a control adds to a sizer.
    int m_border = 0;
    // Border in pixels around the sub-panels notebook.
    int m_notebookBorder = 0;
};

} // namespace OrvaneWidgets
