#pragma once
// The control of a "file" descriptor: the string control's label and text field followed by two small
// buttons, one that opens a file chooser (a folder chooser for "control_type" "folder") and one that
// clears the path. A browse or a clear stores the field's text as a std::wstring and reports it.

#include "panels/StringDescriptorGUI.h"

namespace OrvaneWidgets {

class FileDescriptorGUI : public StringDescriptorGUI {
public:
    FileDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                      button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~FileDescriptorGUI() override;

    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    // Shows the path with its end in sight: a path wider than the field shows its file name.
    void set(const boost::any& value) override;

    void OnBrowseFile(wxCommandEvent& event);
    void OnClearFile(wxCommandEvent& event);

    // The file dialog's wildcard: "extensions", else all files.
    wxString wildcard() const;

    wxWindow* m_browseButton = nullptr;
    wxWindow* m_clearButton = nullptr;
};

} // namespace OrvaneWidgets
