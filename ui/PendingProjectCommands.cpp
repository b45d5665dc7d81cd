// Placeholders for the project, image and resolution commands of the layer-stack window until they are
// built in files of their own (delete this file then). The tools stay enabled while nothing runs and do
// nothing yet.
#include "ui/LayerStackFrame.h"

namespace limnex {

void LayerStackFrame::OnNewProject(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnNewProjectUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }
void LayerStackFrame::OnOpenProject(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnOpenProjectUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }
void LayerStackFrame::OnSaveProject(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnSaveProjectUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }
void LayerStackFrame::OnSaveImage(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnSaveImageUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }
void LayerStackFrame::OnResolution(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnResolutionUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }

} // namespace limnex
