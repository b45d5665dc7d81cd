// The layer-stack window's commands that replace or store the whole stack (projects and presets), save
// the result picture, and change the output size; with the folders the file dialogs remember.
#include "ui/LayerStackFrame.h"

#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/InstalledImages.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "params/SysUtils.h"
#include "ui/PresetDialog.h"
#include "ui/ProjectFiles.h"
#include "ui/ResolutionDialog.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <sstream>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

const char* const kProjectWildcard = "Limnex project files (*.lmx)|*.lmx";

std::string utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// The file the user chose. The toolkit reports a path only for a dialog it has put on the screen; one
// answered without being shown still holds the folder and the name.
wxString chosenPath(const wxFileDialog& dialog) {
    const wxString path = dialog.GetPath();
    if (!path.empty()) return path;
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

wxString folderOf(const wxString& path) {
    return wxFileName(path).GetPath(wxPATH_GET_VOLUME);
}

wxString fullNameOf(const wxString& path) {
    return wxFileName(path).GetFullName();
}

void showError(const wxString& text) {
    wxMessageBox(text, _("Error"), wxOK | wxCENTRE);
}

// The box for a project or preset file the stack could not take, with the file's name and the reason.
void showLoadError(const fs::path& file, const wxString& reason) {
    showError(_("Limnex: unable to load preset.") + "\n" + wxString::FromUTF8(file.filename().string()) +
              (reason.empty() ? wxString() : ": " + reason));
}

} // namespace

std::string LayerStackFrame::setting(const char* key, const std::string& fallback) const {
    std::string value = fallback;
    if (m_owner) kt::get_param(key, m_owner->settings(), value);
    return value;
}

void LayerStackFrame::storeSetting(const std::string& key, const std::string& value) {
    if (m_owner) kt::set_param(key, m_owner->settings(), value);
}

fs::path LayerStackFrame::existingSettingOr(const char* key, const fs::path& fallback) const {
    const std::string remembered = setting(key, "");
    boost::system::error_code error;
    return !remembered.empty() && fs::exists(remembered, error) ? fs::path(remembered) : fallback;
}

fs::path LayerStackFrame::installedPresetsFolder() const {
    return fs::path(m_owner ? m_owner->extensionFolder() : std::string()) / "presets";
}

void LayerStackFrame::setPresetLabel(const wxString& name) {
    wxString label = _("Change preset");
    if (!name.empty()) label += " (" + _("Current:") + " " + name + ")";
    m_presetButton->SetLabel(label);
}

bool LayerStackFrame::loadFile(const fs::path& file, bool& loaded) {
    loaded = false;
    if (!m_layerStack) return false;
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) return false;
    if (m_layerProcessor) m_layerProcessor->makeDirty();
    std::string reason;
    try {
        // The stack takes the file's layers only when all of it reads; otherwise it stays as it was.
        loaded = m_layerStack->load(in);
        if (!loaded) reason = m_layerStack->getLoadError();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!loaded) showLoadError(file, wxString::FromUTF8(reason));
    rebuildAfterStackChange();
    return true;
}

void LayerStackFrame::rebuildAfterStackChange() {
    m_selection.clear();
    generateControls();
    updateSelectedLayerControls();
    if (m_owner) m_owner->refreshViewport();
}

bool LayerStackFrame::load(const fs::path& file) {
    setPresetLabel("");
    bool loaded = false;
    return loadFile(file, loaded);
}

void LayerStackFrame::loadDefaultPreset() {
    if (!m_layerStack) return;
    const std::string name = setting("default_preset_name", "Pencil 1");
    load(existingSettingOr("default_preset", installedPresetsFolder() / "Pencil 1.lmx"));
    kt::parameter_map_t parameters = m_layerStack->getParameters();
    parameters.erase("animation_file_name");
    m_layerStack->setParameters(parameters);
    setPresetLabel(wxString::FromUTF8(name));
}

void LayerStackFrame::getDefaultFolder(const std::string& kind, wxString& folder) const {
    folder = wxString::FromUTF8(withSeparators(setting(("default_folder_" + kind).c_str(), ""), '/'));
}

void LayerStackFrame::setDefaultFolder(const std::string& kind, const wxString& folder) {
    storeSetting("default_folder_" + kind, utf8(folder));
}

void LayerStackFrame::OnNewProject(wxCommandEvent& event) {
    event.Skip();
    guarded("New project", [&] {
        if (!m_layerStack) return;
        if (wxMessageBox(_("Do you really want to remove all the effects?"), _("Warning"), wxYES_NO, this) !=
            wxYES)
            return;
        setPresetLabel("");
        m_layerStack->clear();
        rebuildAfterStackChange();
    });
}

void LayerStackFrame::OnOpenProject(wxCommandEvent& event) {
    event.Skip();
    guarded("Open project", [&] {
        wxString folder;
        getDefaultFolder("project", folder);
        wxFileDialog dialog(this, wxFileSelectorPromptStr, folder, "", kProjectWildcard, wxFD_OPEN,
                            wxDefaultPosition, wxDefaultSize, "filedlg");
        HostWindowsDisabled disabled(m_owner);
        if (dialog.ShowModal() != wxID_OK) return;
        const wxString path = chosenPath(dialog);
        const fs::path file(utf8(path));
        if (!load(file)) showLoadError(file, _("the file cannot be opened"));
        setDefaultFolder("project", folderOf(path));
        if (m_owner) m_owner->webLog("project_load", utf8(fullNameOf(path)));
    });
}

void LayerStackFrame::OnSaveProject(wxCommandEvent& event) {
    event.Skip();
    guarded("Save project", [&] {
        if (!m_layerStack) return;
        wxString folder;
        getDefaultFolder("project", folder);
        wxFileDialog dialog(this, wxFileSelectorPromptStr, folder, "", kProjectWildcard,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
        HostWindowsDisabled disabled(m_owner);
        if (dialog.ShowModal() != wxID_OK) return;
        const wxString path = chosenPath(dialog);
        std::ostringstream stream;
        m_layerStack->save(stream);
        const std::string bytes = stream.str();
        try {
            // Written beside the file and renamed over it, so that a failed save leaves the old project.
            sys::ReplacingFile file(utf8(path));
            file.write(bytes.data(), bytes.size());
            file.commit();
            if (m_owner) m_owner->webLog("project_save", utf8(fullNameOf(path)));
        } catch (const std::exception& e) {
            showError(_("Unable to save the project.") + "\n" + wxString::FromUTF8(e.what()));
        }
        setDefaultFolder("project", folderOf(path));
    });
}

void LayerStackFrame::OnPresetButton(wxCommandEvent& event) {
    event.Skip();
    guarded("Preset", [&] {
        if (!m_layerStack) return;
        const fs::path folder = existingSettingOr("presets_path", installedPresetsFolder());
        enterExtensionFolder();
        PresetDlg dialog(this, folder, m_graphicLayout);
        // Opens as a drop-down right under the button, as wide as the window.
        dialog.SetSize(GetClientSize().x, dialog.GetSize().y);
        const wxPoint button = m_presetButton->GetScreenPosition();
        dialog.Move(button.x, button.y + m_presetButton->GetSize().y);
        HostWindowsDisabled disabled(m_owner);
        if (dialog.ShowModal() == wxID_OK && !dialog.getPreset().empty()) {
            const fs::path preset(dialog.getPreset());
            setPresetLabel("");
            bool loaded = false;
            if (!loadFile(preset, loaded)) showLoadError(preset, _("the file cannot be opened"));
            // A refused preset is not remembered as the default, so new models do not meet it again.
            if (loaded) {
                kt::parameter_map_t parameters = m_layerStack->getParameters();
                parameters.erase("resolution_use_viewport");
                parameters.erase("max_viewport_resolution");
                m_layerStack->setParameters(parameters);
                const std::string name = preset.stem().string();
                setPresetLabel(wxString::FromUTF8(name));
                storeSetting("default_preset", preset.string());
                storeSetting("default_preset_name", name);
                if (m_owner) m_owner->webLog("preset_load", preset.filename().string());
            }
        }
        if (dialog.getPresetPath() != folder) storeSetting("presets_path", dialog.getPresetPath().string());
        Layout();
    });
}

void LayerStackFrame::OnSaveImage(wxCommandEvent& event) {
    event.Skip();
    guarded("Save image", [&] {
        const int preselected = imageFilterIndex(setting("default_image_extension", ""));
        wxString folder;
        getDefaultFolder("image", folder);
        wxFileDialog dialog(this, wxFileSelectorPromptStr, folder, "",
                            wxString::FromUTF8(imageWildcard(utf8(_("files")))),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
        if (preselected >= 0) dialog.SetFilterIndex(preselected);
        HostWindowsDisabled disabled(m_owner);
        if (dialog.ShowModal() != wxID_OK) return;
        const wxString path = chosenPath(dialog);
        const boost::shared_ptr<Image> image = m_layerProcessor ? m_layerProcessor->getImage() : nullptr;
        if (image && image->isOk()) {
            wxImage picture;
            std::string error;
            if (uprightPicture(*image, image->width, image->height, picture) &&
                writeImageFile(picture, utf8(path), error)) {
                if (m_owner) m_owner->webLog("image_save", utf8(fullNameOf(path)));
            } else {
                showError(_("Unable to save image.") +
                          (error.empty() ? wxString() : "\n" + wxString::FromUTF8(error)));
            }
        }
        const int filter = dialog.GetFilterIndex();
        if (filter >= 0 && size_t(filter) < imageExtensions().size())
            storeSetting("default_image_extension", imageExtensions()[size_t(filter)]);
        setDefaultFolder("image", folderOf(path));
    });
}

void LayerStackFrame::OnResolution(wxCommandEvent& event) {
    event.Skip();
    guarded("Resolution", [&] {
        if (!m_layerStack) return;
        HostWindowsDisabled disabled(m_owner);
        ResolutionDlg dialog(this, m_layerStack->getParameters());
        if (dialog.ShowModal() != wxID_OK) return;
        const kt::parameter_map_t parameters = dialog.getParameters();
        int width = 0, height = 0;
        kt::get_param("resolution_x", parameters, width);
        kt::get_param("resolution_y", parameters, height);
        if (!resolution::inRange(width, height)) {
            showError(_("Resolution must be between 64 and 16000."));
            return;
        }
        m_layerStack->setParameters(parameters);
        m_layerStack->makeDirty(true);
        if (m_layerProcessor) m_layerProcessor->makeDirty();
        if (autoUpdate() && m_owner) m_owner->refreshViewport();
        if (m_owner) m_owner->webLog("set_resolution", utf8(wxString::Format("%ix%i", width, height)));
    });
}

void LayerStackFrame::enableWhenIdle(wxUpdateUIEvent& event) const {
    event.Enable(!running());
}

void LayerStackFrame::OnNewProjectUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

void LayerStackFrame::OnOpenProjectUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

void LayerStackFrame::OnSaveProjectUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

void LayerStackFrame::OnPresetButtonUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

void LayerStackFrame::OnSaveImageUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

void LayerStackFrame::OnResolutionUpdateUI(wxUpdateUIEvent& event) {
    enableWhenIdle(event);
}

} // namespace limnex
