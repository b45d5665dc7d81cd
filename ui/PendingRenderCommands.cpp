// Placeholders for the animation and batch commands of the layer-stack window until they are built in a
// file of their own (delete this file then). The tools stay enabled while nothing runs and do nothing yet.
#include "ui/LayerStackFrame.h"

namespace limnex {

void LayerStackFrame::OnAnimation(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnAnimationUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }
void LayerStackFrame::OnBatch(wxCommandEvent& event) { event.Skip(); }
void LayerStackFrame::OnBatchUpdateUI(wxUpdateUIEvent& event) { event.Enable(!running()); }

} // namespace limnex
