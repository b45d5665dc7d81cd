/*
 * Holds the Ruby program that links the host's events to the module functions, as a single string
 * to evaluate. The host calls an observer or a `Tool`, whose method calls the module function
 * without a receiver, which works because the classes include `LimnexEx`. The timer blocks and
 * menu items call with the module itself as receiver, so the functions must be reachable both
 * ways. The class variables are shared state: `@@Observers` records which observer went to which
 * target, so that `detach_observers` removes the same objects that were added. The statements at
 * the end take effect during the evaluation itself.
 */
#include "host/StartupSource.h"

namespace host {

// `ViewObserver` names the model that was active when it was made, as its callback brings only a
// view. A second `attach_observers` for a model answers false and adds nothing, and so does
// `detach_observers` for a model without an entry. Two `tick_soon` calls before the timer fires
// start one timer; the flag is cleared before `onTimer`, so a tick requested from inside it starts
// a new one. `add_menu_item` captures `checked` when the item is made, so the mark shown does not
// follow later changes. `Tool` passes itself first, which tells the receiver which instance is
// meant.
const char* const kStartupSource = R"RUBY(
module ::LimnexEx
  class AppObserver < Sketchup::AppObserver
    include LimnexEx
    def expectsStartupModelNotifications; true; end
    def onNewModel(app); newModel(app); end
    def onOpenModel(model); openModel(model); end
    def onActivateModel(model); activateModel(model); end
    def onQuit(); quit(); end
  end

  class ModelObserver < Sketchup::ModelObserver
    include LimnexEx
    def onPreSaveModel(model); preSaveModel(model); end
    def onSaveModel(model); saveModel(model); end
    def onActivePathChanged(model); activePathChanged(model); end
    def onDeleteModel(model); deleteModel(model); end
    def onEraseAll(model); eraseAll(model); end
    def onExplode(model); explode(model); end
    def onTransactionAbort(model); transactionAbort(model); end
    def onTransactionCommit(model); transactionCommit(model); end
    def onTransactionEmpty(model); transactionEmpty(model); end
    def onTransactionRedo(model); transactionRedo(model); end
    def onTransactionStart(model); transactionStart(model); end
    def onTransactionUndo(model); transactionUndo(model); end
  end

  class EntitiesObserver < Sketchup::EntitiesObserver
    include LimnexEx
    def onElementAdded(entities, entity); elementAdded(entities, entity); end
    def onElementModified(entities, entity); elementModified(entities, entity); end
    def onElementRemoved(entities, entity_id); elementRemoved(entities, entity_id); end
    def onActiveSectionPlaneChanged(entities); activeSectionPlaneChanged(entities); end
  end

  class LayersObserver < Sketchup::LayersObserver
    include LimnexEx
    def onLayerChanged(layers, layer); layerChanged(layers, layer); end
    def onLayerFolderChanged(layers, layer_folder); layerFolderChanged(layers, layer_folder); end
    def onParentFolderChanged(layers, layer); layerChanged(layers, layer); end
  end

  class MaterialsObserver < Sketchup::MaterialsObserver
    include LimnexEx
    def onMaterialChange(materials, material); materialChange(materials, material); end
    def onMaterialRemove(materials, material); materialRemove(materials, material); end
  end

  class ShadowInfoObserver < Sketchup::ShadowInfoObserver
    include LimnexEx
    def onShadowInfoChanged(shadow_info, type); shadowInfoChanged(shadow_info, type); end
  end

  class RenderingOptionsObserver < Sketchup::RenderingOptionsObserver
    include LimnexEx
    def onRenderingOptionsChanged(rendering_options, type); renderingOptionsChanged(rendering_options, type); end
  end

  class ToolsObserver < Sketchup::ToolsObserver
    include LimnexEx
    def onActiveToolChanged(tools, tool_name, tool_id); activeToolChanged(tools, tool_name, tool_id); end
    def onToolStateChanged(tools, tool_name, tool_id, tool_state)
      toolStateChanged(tools, tool_name, tool_id, tool_state)
    end
  end

  class ViewObserver < Sketchup::ViewObserver
    include LimnexEx
    def initialize; @model = Sketchup.active_model; end
    def onViewChanged(view); viewChanged(@model, view); end
  end

  class Tool
    include LimnexEx
    def initialize; @view = nil; end
    def activate
      model = Sketchup.active_model
      @view = model ? model.active_view : nil
      toolActivate(self, @view)
    end
    def deactivate(view); toolDeactivate(self, view); end
    def suspend(view); toolSuspend(self, view); end
    def resume(view); toolResume(self, view); end
    def draw(view); toolDraw(self, view); end
    def getMenu(menu); toolGetMenu(self, menu); end
  end

  def self.add_menu_item(menu, name, checked, func, args)
    item = menu.add_item(name) { send(func, args) }
    menu.set_validation_proc(item) { checked != 0 ? MF_CHECKED : MF_UNCHECKED }
    item
  end

  # The observers of each host model are attached once, while its model object lives, and detached with it.
  @@Observers = {}

  def self.attach_observers(model)
    return false if !model || @@Observers.key?(model)
    pairs = [[model, ModelObserver.new], [model.active_view, ViewObserver.new],
             [model.shadow_info, ShadowInfoObserver.new], [model.rendering_options, RenderingOptionsObserver.new],
             [model.materials, MaterialsObserver.new], [model.layers, LayersObserver.new],
             [model.tools, ToolsObserver.new]]
    pairs.each { |target, observer| target.add_observer(observer) }
    @@Observers[model] = pairs
    true
  end

  def self.detach_observers(model)
    pairs = @@Observers.delete(model)
    return false unless pairs
    pairs.each { |target, observer| target.remove_observer(observer) }
    true
  end

  def self.observed_models
    @@Observers.keys
  end

  # Moves the scenes once the current host callback has returned, from a one-shot timer: of the model that
  # asked, when it is still the active one and still has scenes then (older hosts crash on none).
  def self.show_frame_later(time)
    model = Sketchup.active_model
    return false unless model
    UI.start_timer(0.0, false) do
      if model.valid? && Sketchup.active_model == model && model.pages.count > 0
        model.pages.show_frame_at(time)
        model.active_view.invalidate
      end
    end
    true
  end

  # One tick of the timer as soon as the current host callback has returned: a run that has just ended
  # hands on its picture (a request's file, a batch's next scene) without waiting for the next tick.
  @@tick_pending = false
  def self.tick_soon
    return true if @@tick_pending
    @@tick_pending = true
    UI.start_timer(0.0, false) do
      @@tick_pending = false
      onTimer()
    end
    true
  end

  Sketchup.add_observer(AppObserver.new)
  @@EntitiesObserver = EntitiesObserver.new
  @@Tools = Hash.new
  @@Models = Hash.new
  @@timer_id = UI.start_timer(0.1, true) { onTimer() }
end
)RUBY";

} // namespace host
