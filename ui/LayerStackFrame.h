#pragma once
// The window through which the user edits the layer stack of the active model: the effects list (one row
// per layer, masks indented under their image layer), the selected layer's parameter panel, the progress
// gauge and the option check boxes. Every edit goes through the stack and marks it dirty so the view
// re-renders.

#include "params/ParameterMap.h"
#include "ui/EffectsList.h"

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <set>
#include <string>
#include <vector>

class wxBitmap;
class wxBoxSizer;
class wxCheckBox;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;
class wxToolBar;
class wxStaticBitmap;
class wxButton;

namespace OrvaneWidgets {
class OrvGauge;
class OrvGraphicLayout;
class OrvScrollBar;
class OrvParamsPanel;
class ParamDescriptorGUI;
} // namespace OrvaneWidgets

namespace limnex {

class Layer;
class LayerProcessor;
class LayerStack;
class RenderDialogHost;

// Command ids shared by the toolbars, the window's handlers and the tests.
extern const int wxID_update, wxID_newProject, wxID_openProject, wxID_saveProject, wxID_saveImage,
    wxID_animation, wxID_batch, wxID_stop, wxID_resolution, wxID_addLayer, wxID_removeLayers,
    wxID_moveLayerUp, wxID_moveLayerDown, wxID_help;

// What the window needs of the model object that owns it; the host's model implements it, so this library
// never links the host.
class LayerStackFrameOwner {
public:
    virtual ~LayerStackFrameOwner() = default;
    // The extension's settings map ("auto_update", "full_update", ...), saved with the user's settings.
    virtual kt::parameter_map_t& settings() = 0;
    virtual void refreshViewport() = 0;
    // Opens the online documentation.
    virtual void openHelp() = 0;
    virtual void webLog(const std::string& type, const std::string& params) = 0;
    // The folder the extension's icons and resources are found in, made the working folder before rows and
    // panels load them.
    virtual std::string extensionFolder() const = 0;
    // The batch and animation renderers: busy (running) and idle (state 0, both present).
    virtual bool renderersRunning() const = 0;
    virtual bool renderersIdle() const = 0;
    virtual void stopRenderers() = 0;
    // A failure inside an event handler, for the extension's log.
    virtual void reportError(const std::string& message) = 0;
    // The host's status text while the window works on a long step; empty clears it.
    virtual void showStatus(const std::string&) {}
    // True when the model's stored stack could not be read and is kept as it is: its empty stack is not
    // filled with the default preset, so that nothing, not even a render, passes for the model's own work.
    virtual bool storedStackRefused() const { return false; }
    // What the batch and animation commands need: the host's answers for their dialogs (by default no view
    // and no scenes), the extension's "videos" folder, and the model's renderers to start.
    virtual const RenderDialogHost& renderDialogHost() const;
    virtual std::string videosFolder() const { return std::string(); }
    virtual void renderAnimation(const kt::parameter_map_t&, int, int) {}
    virtual void renderBatch(const kt::parameter_map_t&, int, int) {}
};

class LayerStackFrameBase : public wxFrame {
public:
    LayerStackFrameBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style);
    ~LayerStackFrameBase() override;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnMouseEnterWindow(wxMouseEvent& event) { event.Skip(); }
    virtual void OnCloseTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPresetButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPresetButtonUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnAutoUpdateCheckBox(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnFullUpdateCheckBox(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnPurgeStylesCheckBox(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }

public:
    wxBoxSizer* m_titleSizer = nullptr;
    wxToolBar* m_commandsToolBar = nullptr;
    wxToolBar* m_effectsToolBar = nullptr;
    wxToolBar* m_titleToolBar = nullptr;
    wxStaticBitmap* m_titleIcon = nullptr;
    wxToolBar* m_closeToolBar = nullptr;
    wxBoxSizer* m_toolbarsSizer = nullptr;
    wxButton* m_presetButton = nullptr;
    wxPanel* m_effectsHeaderPanel = nullptr;
    wxStaticText* m_effectsHeaderText = nullptr;
    EffectsList* m_effectsList = nullptr;
    wxBoxSizer* m_effectsListSizer = nullptr;
    OrvaneWidgets::OrvScrollBar* m_effectsScrollBar = nullptr;
    wxPanel* m_paramTitlePanel = nullptr;
    wxStaticText* m_paramTitle = nullptr;
    // Scrolls the parameter panel when the screen has no room for all of it.
    wxScrolledWindow* m_paramPanelHost = nullptr;
    OrvaneWidgets::OrvScrollBar* m_paramsScrollBar = nullptr;
    OrvaneWidgets::OrvParamsPanel* m_paramsPanel = nullptr;
    wxPanel* m_gaugePanel = nullptr;
    OrvaneWidgets::OrvGauge* m_gauge = nullptr;
    wxPanel* m_optionsPanel = nullptr;
    wxCheckBox* m_autoUpdateCheckBox = nullptr;
    wxCheckBox* m_fullUpdateCheckBox = nullptr;
    wxCheckBox* m_purgeStylesCheckBox = nullptr;
};

class LayerStackFrame : public LayerStackFrameBase {
public:
    LayerStackFrame(wxWindow* parent, LayerStackFrameOwner* owner);
    ~LayerStackFrame() override;

    void setLayerStack(boost::shared_ptr<LayerStack> stack);
    void setLayerProcessor(boost::shared_ptr<LayerProcessor> processor);
    const boost::shared_ptr<LayerStack>& getLayerStack() const { return m_layerStack; }
    bool Show(bool show = true) override;
    void updateProgress(int percent, const std::string& text);
    // Enables or disables the window's commands at once when a run has started or ended since they were
    // last updated, rather than when the toolkit is next idle.
    void refreshCommands();
    bool autoUpdate() const;
    bool fullUpdate() const;
    bool running() const;
    bool stoppable() const;
    const boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout>& getGraphicLayout() const {
        return m_graphicLayout;
    }

    // Effects list.
    void generateControls();
    void updateSelection(bool scroll);
    void selectLayer(int id);
    boost::shared_ptr<Layer> getSelectedLayer() const;
    const std::set<int>& getSelection() const { return m_selection; }
    // Finishes an addition once the layer type is chosen: after the single selected layer, else at the end.
    void addLayer(int type);
    void layerAddedFunc();

    // Parameter panel.
    void updateSelectedLayerControls();
    void layerParamsChangedCallback();
    void layerParamsChangedCallbackFunc();
    // The panel's buttons: the file of an image-from-file layer and the style of a style layer are picked
    // among the installed ones.
    void layerParamsPanelButtonCallback(const std::string& bind, OrvaneWidgets::ParamDescriptorGUI* control);
    // Shortens a path inside the active model's folder to the part after that folder; false, with the path
    // unchanged, for any other path or without a model folder.
    bool makePathModelRelative(std::string& path) const;

    using Row = EffectsList::Row;
    const std::vector<Row>& getRows() const { return m_effectsList->rows(); }
    const Row* findRow(int layerId) const { return m_effectsList->findRow(layerId); }

    // Command handlers, each with its update-UI twin, bound to the command ids by initToolbars. The
    // project, preset, image, resolution, animation and batch commands live in files of their own.
    void OnUpdate(wxCommandEvent& event);
    void OnUpdateUpdateUI(wxUpdateUIEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnNewProjectUpdateUI(wxUpdateUIEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnOpenProjectUpdateUI(wxUpdateUIEvent& event);
    void OnSaveProject(wxCommandEvent& event);
    void OnSaveProjectUpdateUI(wxUpdateUIEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    void OnSaveImageUpdateUI(wxUpdateUIEvent& event);
    void OnAnimation(wxCommandEvent& event);
    void OnAnimationUpdateUI(wxUpdateUIEvent& event);
    void OnBatch(wxCommandEvent& event);
    void OnBatchUpdateUI(wxUpdateUIEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnStopUpdateUI(wxUpdateUIEvent& event);
    void OnResolution(wxCommandEvent& event);
    void OnResolutionUpdateUI(wxUpdateUIEvent& event);
    void OnAddLayer(wxCommandEvent& event);
    void OnAddLayerUpdateUI(wxUpdateUIEvent& event);
    void OnRemoveLayers(wxCommandEvent& event);
    void OnRemoveLayersUpdateUI(wxUpdateUIEvent& event);
    void OnMoveLayerUp(wxCommandEvent& event);
    void OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event);
    void OnMoveLayerDown(wxCommandEvent& event);
    void OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnHelpUpdateUI(wxUpdateUIEvent& event);

    // Projects, presets and remembered folders (LayerStackFrameProject.cpp).
    void setPresetLabel(const wxString& name);
    // The preset the button names as the current one; empty when it names none.
    const wxString& presetName() const { return m_presetName; }
    // Reads a project file into the stack; true when the stack took it. A file that cannot be read or that
    // the stack refuses changes nothing, the preset button's label included, and is reported.
    bool load(const boost::filesystem::path& file);
    void loadDefaultPreset();
    void getDefaultFolder(const std::string& kind, wxString& folder) const;
    void setDefaultFolder(const std::string& kind, const wxString& folder);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnCloseTool(wxCommandEvent& event) override;
    void OnAutoUpdateCheckBox(wxCommandEvent& event) override;
    void OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) override;
    void OnFullUpdateCheckBox(wxCommandEvent& event) override;
    void OnFullUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) override;
    void OnPurgeStylesCheckBox(wxCommandEvent& event) override;
    void OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event) override;
    // The effects list's visibility button of a layer's row.
    void OnModifyLayerVisibility(int layerId);

    void OnPresetButton(wxCommandEvent& event) override;
    void OnPresetButtonUpdateUI(wxUpdateUIEvent& event) override;

private:
    wxString m_presetName;
    void initToolbars();
    // Sizes the window to show the whole parameter panel, keeping it inside the work area of its screen,
    // where a panel taller than the room left scrolls. Unless it may shrink, the window keeps at least its
    // size as far as the screen has room for it.
    void fitToScreen(bool mayShrink);
    // Update's work, also done when automatic update is switched back on.
    void updateNow();
    // Stores a check box's setting and sends its telemetry event.
    void storeOption(const char* key, const char* event, bool value);
    // Reads a project or preset file into the stack and rebuilds the window; true when the stack took it.
    // A refused file leaves the stack and the window as they were and is reported with the reason, except
    // that `reportUnreadable` false keeps a file that cannot be opened silent.
    enum class StackFile { project, preset };
    bool takeFile(const boost::filesystem::path& file, StackFile kind, bool reportUnreadable);
    // The list, the panel and the view after the stack was replaced or emptied; nothing stays selected.
    void rebuildAfterStackChange();
    // A text setting of the extension, `fallback` when it is absent.
    std::string setting(const char* key, const std::string& fallback) const;
    // The path a setting remembers while it still exists, else `fallback`.
    boost::filesystem::path existingSettingOr(const char* key, const boost::filesystem::path& fallback) const;
    boost::filesystem::path installedPresetsFolder() const;
    void storeSetting(const std::string& key, const std::string& value);
    void enableWhenIdle(wxUpdateUIEvent& event) const;
    void moveSelectedLayer(bool up);
    void redrawWhenAutoUpdating();
    void enterExtensionFolder() const;
    // Runs an event handler's work, reporting what the file system or a lookup throws instead of letting
    // it reach the event loop.
    template <class F> void guarded(const char* what, F&& work);

    boost::shared_ptr<LayerStack> m_layerStack;
    boost::shared_ptr<LayerProcessor> m_layerProcessor;
    std::set<int> m_selection;
    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> m_graphicLayout;
    wxBitmap m_visibleBitmap;
    wxBitmap m_invisibleBitmap;
    LayerStackFrameOwner* m_owner;
    // Whether a run held the commands when refreshCommands last updated them.
    bool m_commandsHeld = false;
};

template <class F> void LayerStackFrame::guarded(const char* what, F&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        if (m_owner) m_owner->reportError(std::string(what) + ": " + e.what());
    } catch (...) {
        if (m_owner) m_owner->reportError(std::string(what) + ": unknown error");
    }
}

} // namespace limnex
