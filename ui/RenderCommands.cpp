// The window's batch and animation commands: each opens its dialog on the stack's settings, keeps what the
// user confirmed in the stack and starts the model's renderer at the processor's output size.
#include "ui/LayerStackFrame.h"

#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "ui/AnimationDialog.h"
#include "ui/BatchDialog.h"
#include "ui/RenderDialogHost.h"
#include "ui/RenderText.h"

#include <boost/filesystem/path.hpp>

#include <functional>

#include <wx/msgdlg.h>

namespace limnex {

namespace {

// An owner without a host: no view and no scenes.
class NoHost : public RenderDialogHost {
public:
    // With no scene names, OnAnimation ends at its message about too few scenes.
    bool viewportSize(int&, int&) const override { return false; }
    std::vector<std::string> sceneNames() const override { return {}; }
    std::string userFolder() const override { return std::string(); }
};

} // namespace

// The default for owners that don't override it. The object is static because the caller holds a
// reference after the return.
const RenderDialogHost& LayerStackFrameOwner::renderDialogHost() const {
    static const NoHost none;
    return none;
}

void LayerStackFrame::OnAnimation(wxCommandEvent& event) {
    event.Skip();
    if (!m_owner || !m_layerStack || !m_layerProcessor) return;
    guarded("Create animation", std::function<void()>([&] {
                // A suggested video path is put into the stack before the dialog reads its
                // parameters. It stays there even if the dialog is cancelled, and a name already
                // present is left alone.
                if (!kt::has_param("animation_file_name", m_layerStack->getParameters())) {
                    kt::parameter_map_t parameters = m_layerStack->getParameters();
                    parameters["animation_file_name"] = (boost::filesystem::path(m_owner->videosFolder()) /
                                                         AnimationDialog::getDefaultVideoFilename())
                                                            .string();
                    m_layerStack->setParameters(parameters);
                }
                enterExtensionFolder();
                const RenderDialogHost& host = m_owner->renderDialogHost();
                AnimationDialog dialog(this, m_layerStack->getParameters(), m_graphicLayout, host);
                dialog.Centre(wxBOTH);
                // An animation runs from a start scene to an end scene, so fewer than two end the
                // command before the dialog is shown.
                if (host.sceneNames().size() < 2) {
                    showMessage(tr("Before generating an animation you must create two or more scenes"),
                                "Error", wxOK);
                    return;
                }
                // Ties the dialog's settings to the names under which they are kept in the stack;
                // this has to happen before ShowModal.
                dialog.setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate",
                                    "animation_bitrate", "animation_start_scene", "animation_end_scene",
                                    "animation_file_name");
                // Cancel leaves here, before the stack takes the dialog's values or a render
                // starts.
                if (dialog.ShowModal() != wxID_OK) return;
                m_layerStack->setParameters(dialog.getParameters());
                int width = 0, height = 0;
                // The render size comes from the processor's output and not from the animation
                // dialog.
                m_layerProcessor->getResolution(width, height);
                // A video's frames have even sides.
                m_owner->renderAnimation(dialog.getParameters(), width + width % 2, height + height % 2);
            }));
}

// The command is disabled while running() holds, so a second render can't be started from it.
void LayerStackFrame::OnAnimationUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!running());
}

// Follows the same course as OnAnimation, with two differences: the scenes are a selection the
// user makes in the dialog, and the output size is passed on without evening its sides.
void LayerStackFrame::OnBatch(wxCommandEvent& event) {
    event.Skip();
    if (!m_owner || !m_layerStack || !m_layerProcessor) return;
    guarded("Batch render", std::function<void()>([&] {
                enterExtensionFolder();
                std::vector<int> selection;
                // The scenes chosen last time are handed to the dialog as its starting selection.
                kt::get_param("batch_scenes", m_layerStack->getParameters(), selection);
                const RenderDialogHost& host = m_owner->renderDialogHost();
                BatchDialog dialog(this, m_layerStack->getParameters(), host.sceneNames(), selection, host);
                dialog.setParmBinds("batch_resolution", "batch_quality", "batch_image_type");
                dialog.Centre(wxBOTH);
                if (dialog.ShowModal() != wxID_OK) return;
                selection = dialog.selectedPages();
                // Checked before anything is stored, so confirming with no scene leaves the
                // stack's earlier selection and settings as they were.
                if (selection.empty()) {
                    showMessage(tr("One or more scenes have to be selected in order to start rendering"),
                                "Error", wxOK);
                    return;
                }
                int width = 0, height = 0;
                m_layerProcessor->getResolution(width, height);
                kt::parameter_map_t parameters = dialog.getParameters();
                // The selection is added by hand because it is read through selectedPages, apart
                // from the dialog's parameters. The stack and the renderer then get the same map.
                parameters["batch_scenes"] = selection;
                m_layerStack->setParameters(parameters);
                m_owner->renderBatch(parameters, width, height);
            }));
}

// Uses the same condition as the animation command, so both are disabled together.
void LayerStackFrame::OnBatchUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!running());
}

} // namespace limnex
