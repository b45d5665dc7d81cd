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
#include <wx/cursor.h>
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

// Text leaves the toolkit as UTF-8 here and comes back through wxString::FromUTF8. Another
// conversion on either side would garble names outside ASCII.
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

// The chosen name completed with the chosen type's extension. The dialog asked about replacing only the
// name as typed, so a completed name that already exists is asked about here; false when the user said no.
bool completeName(wxWindow* parent, wxString& path, const std::string& extension,
                  const std::vector<std::string>& kept) {
    const wxString completed = wxString::FromUTF8(withTypeExtension(utf8(path), extension, kept));
    // An unchanged name was already covered by the dialog's own overwrite prompt, so a second
    // question would be about the same file.
    if (completed == path) return true;
    // The path is changed before the question is asked, so after a "no" it already holds the
    // completed name; callers must give up on false rather than go on with it.
    path = completed;
    if (!wxFileName::Exists(path)) return true;
    return wxMessageBox(wxString::Format(_("%s already exists.\nDo you want to replace it?"), path),
                        _("Warning"), wxYES_NO, parent) == wxYES;
}

// Without the volume flag "C:\work\a.lmx" would lose its drive; with it the result is "C:\work",
// with no separator at the end.
wxString folderOf(const wxString& path) {
    return wxFileName(path).GetPath(wxPATH_GET_VOLUME);
}

wxString fullNameOf(const wxString& path) {
    return wxFileName(path).GetFullName();
}

void showError(const wxString& text) {
    wxMessageBox(text, _("Error"), wxOK | wxCENTRE);
}

// Why a file could not be opened for reading, in the user's words.
wxString unreadableReason(const fs::path& file) {
    // Called after opening has failed, so each test rules out one cause and the last text is what
    // remains: the file exists, is regular and still did not open.
    boost::system::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) return _("The file does not exist.");
    if (fs::is_directory(status)) return _("It is a folder, not a file.");
    if (!fs::is_regular_file(status)) return _("It is not a regular file.");
    return _("The file cannot be read; you may not have permission to read it.");
}

// Why the stack refused a file it could read, in the user's words; the reader's own text goes to the log.
wxString refusedReason(const fs::path& file, const LayerStack& stack, bool preset) {
    boost::system::error_code error;
    // file_size fills error, so it has to run before error is tested. On failure it does not
    // return 0, so a file that has vanished is not called empty.
    if (fs::file_size(file, error) == 0 && !error) return _("The file is empty.");
    // No file is passed: the stack answers from its own state, so this has to be asked before it
    // loads anything else.
    if (stack.loadRefusedAsNewer())
        return _("It was saved by a newer version of Limnex; update Limnex to open it.");
    return preset ? _("The file is damaged or is not a Limnex preset.")
                  : _("The file is damaged or is not a Limnex project.");
}

} // namespace

// The value starts as the fallback, which is what comes back when there is no owner or when
// get_param writes nothing.
std::string LayerStackFrame::setting(const char* key, const std::string& fallback) const {
    std::string value = fallback;
    if (m_owner) kt::get_param(key, m_owner->settings(), value);
    return value;
}

void LayerStackFrame::storeSetting(const std::string& key, const std::string& value) {
    if (m_owner) kt::set_param(key, m_owner->settings(), value);
}

// Serves a file (default_preset) as well as a folder (presets_path), so it tests only that the
// path exists. A setting that is empty, names something since removed or cannot be checked gives
// the fallback.
fs::path LayerStackFrame::existingSettingOr(const char* key, const fs::path& fallback) const {
    const std::string remembered = setting(key, "");
    boost::system::error_code error;
    return !remembered.empty() && fs::exists(remembered, error) ? fs::path(remembered) : fallback;
}

// Without an owner this is the relative path "presets", which resolves against the working folder.
fs::path LayerStackFrame::installedPresetsFolder() const {
    return fs::path(m_owner ? m_owner->extensionFolder() : std::string()) / "presets";
}

// In the untranslated text "Pencil 1" gives "Change preset (Current: Pencil 1)"; an empty name
// leaves the plain "Change preset", as after a new or opened project.
void LayerStackFrame::setPresetLabel(const wxString& name) {
    m_presetName = name;
    wxString label = _("Change preset");
    if (!name.empty()) label += " (" + _("Current:") + " " + name + ")";
    m_presetButton->SetLabel(label);
}

// Projects, chosen presets and the default preset all enter the stack here; true means that the
// stack took the layers. The kind changes only the wording of the messages. Passing false for
// reportUnreadable silences a file that cannot be opened, but one that opens and is refused is
// still reported.
bool LayerStackFrame::takeFile(const fs::path& file, StackFile kind, bool reportUnreadable) {
    if (!m_layerStack) return false;
    const bool preset = kind == StackFile::preset;
    wxString reason;
    // Only a regular file: a folder opens for reading here and would pass for an empty project.
    std::ifstream in;
    boost::system::error_code error;
    if (fs::is_regular_file(file, error)) in.open(file.string(), std::ios::binary);
    if (!in.is_open()) {
        if (!reportUnreadable) return false;
        reason = unreadableReason(file);
    } else {
        // The stack takes the file's layers only when all of it reads; otherwise it stays as it was.
        bool loaded = false;
        try {
            loaded = m_layerStack->load(in);
        } catch (const std::exception&) {
        }
        if (loaded) {
            // Marked before the rebuild, because the rebuild ends by asking for a viewport
            // refresh, which should find the processor dirty.
            if (m_layerProcessor) m_layerProcessor->makeDirty();
            rebuildAfterStackChange();
            return true;
        }
        if (m_owner) m_owner->reportError(file.string() + ": " + m_layerStack->getLoadError());
        reason = refusedReason(file, *m_layerStack, preset);
    }
    showError((preset ? _("Limnex: unable to load preset.") : _("Limnex: unable to load project.")) + "\n" +
              wxString::FromUTF8(file.string()) + "\n" + reason);
    return false;
}

// The selection goes first: it was made on the old stack, and the control updates must not meet
// layers that are gone. The viewport comes last, once the window agrees with the stack.
void LayerStackFrame::rebuildAfterStackChange() {
    m_selection.clear();
    generateControls();
    updateSelectedLayerControls();
    if (m_owner) m_owner->refreshViewport();
}

// A project replaces whatever preset was current, so the label loses its name; a refused file
// leaves both the stack and the label alone.
bool LayerStackFrame::load(const fs::path& file) {
    if (!takeFile(file, StackFile::project, true)) return false;
    setPresetLabel("");
    return true;
}

void LayerStackFrame::loadDefaultPreset() {
    if (!m_layerStack) return;
    const std::string name = setting("default_preset_name", "Pencil 1");
    // A default preset that cannot be opened gives no message. The result is not checked, so the
    // steps below run on whatever the stack holds.
    takeFile(existingSettingOr("default_preset", installedPresetsFolder() / "Pencil 1.lmx"),
             StackFile::preset, false);
    // This is a local copy, so the erase reaches the stack only through setParameters.
    kt::parameter_map_t parameters = m_layerStack->getParameters();
    parameters.erase("animation_file_name");
    m_layerStack->setParameters(parameters);
    setPresetLabel(wxString::FromUTF8(name));
}

// The kind becomes part of the key: "project" reads default_folder_project and "image" reads
// default_folder_image, so the two sorts of dialog remember separate folders.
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
        if (dialog.ShowModal() != wxID_OK) return;
        const wxString path = chosenPath(dialog);
        const fs::path file(utf8(path));
        // The result is not needed: takeFile has already told the user of a refusal, and the
        // folder is remembered either way, so the next dialog opens where the user last looked.
        load(file);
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
        if (dialog.ShowModal() != wxID_OK) return;
        wxString path = chosenPath(dialog);
        if (!completeName(this, path, "lmx", {"lmx"})) return;
        // The stack is written to memory first, so the disk is touched only when all the bytes
        // exist; a save that throws leaves the old file as it was.
        std::ostringstream stream;
        m_layerStack->save(stream);
        const std::string bytes = stream.str();
        try {
            // Written beside the file and renamed over it, so that a failed save leaves the old project.
            sys::replaceFile(utf8(path), bytes.data(), bytes.size());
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
        dialog.dropDownUnder(m_presetButton->GetScreenRect(), GetClientSize().x);
        if (dialog.ShowModal() == wxID_OK && !dialog.getPreset().empty()) {
            const fs::path preset(dialog.getPreset());
            // A refused preset is not remembered as the default, so new models do not meet it again.
            if (takeFile(preset, StackFile::preset, true)) {
                kt::parameter_map_t parameters = m_layerStack->getParameters();
                parameters.erase("resolution_use_viewport");
                parameters.erase("max_viewport_resolution");
                m_layerStack->setParameters(parameters);
                // "Pencil 1.lmx" gives "Pencil 1". The path and this name are stored together
                // because loadDefaultPreset reads them as a pair, one for the file and one for the
                // label.
                const std::string name = preset.stem().string();
                setPresetLabel(wxString::FromUTF8(name));
                storeSetting("default_preset", preset.string());
                storeSetting("default_preset_name", name);
                if (m_owner) m_owner->webLog("preset_load", preset.filename().string());
            }
        }
        // Runs after a cancel too, so a folder the user browsed to is kept even when no preset was
        // taken.
        if (dialog.getPresetPath() != folder) storeSetting("presets_path", dialog.getPresetPath().string());
        // The button's label may have a new length by now.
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
        if (dialog.ShowModal() != wxID_OK) return;
        wxString path = chosenPath(dialog);
        const int filter = dialog.GetFilterIndex();
        // The sign is tested before the cast, since -1 as size_t would be a huge index. An index
        // outside the list completes the name with "png" and is not remembered as the default
        // type.
        const bool known = filter >= 0 && size_t(filter) < imageExtensions().size();
        if (!completeName(this, path, known ? imageExtensions()[size_t(filter)] : "png",
                          imageNameExtensions()))
            return;
        // Holding the shared pointer keeps the picture alive during the write, even if the
        // processor lets go of it meanwhile.
        const boost::shared_ptr<Image> image = m_layerProcessor ? m_layerProcessor->getImage() : nullptr;
        if (image && image->isOk()) {
            std::string error;
            bool saved = false;
            {
                // The writer the render API and the renderers use; a print-size picture still takes
                // seconds, and the user sees that it is being saved.
                const wxBusyCursor busy;
                if (m_owner) m_owner->showStatus(utf8(_("Saving image") + " " + path));
                saved = writeImageFile(*image, image->width, image->height, utf8(path), error);
                // The bar says again what it said before the save: the picture is done.
                if (m_owner) m_owner->showStatus(saved ? utf8(_("Done")) : std::string());
            }
            // The inner block has ended, so the busy cursor is gone before an error box waits for
            // the user.
            if (saved) {
                if (m_owner) m_owner->webLog("image_save", utf8(fullNameOf(path)));
            } else {
                showError(_("Unable to save image.") +
                          (error.empty() ? wxString() : "\n" + wxString::FromUTF8(error)));
            }
        }
        if (known) storeSetting("default_image_extension", imageExtensions()[size_t(filter)]);
        setDefaultFolder("image", folderOf(path));
    });
}

void LayerStackFrame::OnResolution(wxCommandEvent& event) {
    event.Skip();
    guarded("Resolution", [&] {
        if (!m_layerStack) return;
        ResolutionDlg dialog(this, m_layerStack->getParameters());
        if (dialog.ShowModal() != wxID_OK) return;
        // Checked only after OK, so bad input ends in a message and none of the dialog's values
        // reach the stack.
        const wxString problem = dialog.problem();
        if (!problem.empty()) {
            showError(problem);
            return;
        }
        const kt::parameter_map_t parameters = dialog.getParameters();
        int width = 0, height = 0;
        kt::get_param("resolution_x", parameters, width);
        kt::get_param("resolution_y", parameters, height);
        // The new values go in first, then the stack and the processor are marked dirty, and the
        // refresh comes last so that it works from the new size. With automatic update off, this
        // method leaves only the marks.
        m_layerStack->setParameters(parameters);
        m_layerStack->makeDirty(true);
        if (m_layerProcessor) m_layerProcessor->makeDirty();
        if (autoUpdate() && m_owner) m_owner->refreshViewport();
        if (m_owner) m_owner->webLog("set_resolution", utf8(wxString::Format("%ix%i", width, height)));
    });
}

// Shared by the update handlers below. The toolkit sends these events repeatedly in idle time, so
// the tools go grey while running() holds and come back afterwards without a call from the code
// that runs. This keeps these commands from replacing or resizing the stack during a run.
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
