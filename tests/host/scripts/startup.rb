# The product module started through its loader: module functions, folders, log, timer, Ruby API, tool,
# and what is left after quitting.
require_relative 'check'

functions = {
  newModel: 1, openModel: 1, activateModel: 1, quit: 0, saveModel: 1, preSaveModel: 1, activePathChanged: 1,
  deleteModel: 1, eraseAll: 1, explode: 1, transactionAbort: 1, transactionCommit: 1, transactionEmpty: 1,
  transactionRedo: 1, transactionStart: 1, transactionUndo: 1, elementAdded: 2, elementModified: 2,
  elementRemoved: 2, activeSectionPlaneChanged: 1, layerChanged: 2, layerFolderChanged: 2, materialChange: 2,
  materialRemove: 2, shadowInfoChanged: 2, renderingOptionsChanged: 2, activeToolChanged: 3,
  toolStateChanged: 4, toolActivate: 2, toolDeactivate: 2, toolSuspend: 2, toolResume: 2, toolDraw: 2,
  toolGetMenu: 2, viewChanged: 2, onTimer: 0, help: 0, forums: 0, initAPI: 2, applyEffect: 0,
  AOProgressCallback: 2
}
functions.each do |name, arity|
  check(LimnexEx.respond_to?(name), "module function #{name} is missing")
  check_equal(arity, LimnexEx.method(name).arity, "arity of #{name}")
end
check(!LimnexEx.respond_to?(:renderFrameStart), 'the render API exists only after initAPI')
check(!LimnexEx.respond_to?(:version), 'version exists only after initAPI')
%w[AppObserver ModelObserver EntitiesObserver LayersObserver MaterialsObserver ShadowInfoObserver
   RenderingOptionsObserver ToolsObserver ViewObserver Tool].each do |name|
  check(LimnexEx.const_defined?(name, false), "class #{name} is missing")
end

folder = user_folder
check(folder, 'the user folder was not created')
%w[tmp settings videos renderings].each { |sub| check(File.directory?(File.join(folder, sub)), "no #{sub} folder") }
check_equal("LimnexEx log\n", extension_log.lines.first, 'first line of the log')

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'the timer did not make the model object')
check_equal([model], LimnexEx.class_variable_get(:@@Models).keys, 'living model objects')
check_equal(true, LimnexEx.onTimer, 'a timer tick')

begin
  LimnexEx.initAPI(5, nil)
  raise 'initAPI took a number'
rescue TypeError => e
  check_equal('Expected string for client_name', e.message, 'message for a number')
end
begin
  LimnexEx.initAPI('', nil)
  raise 'initAPI took an empty name'
rescue TypeError => e
  check_equal("client_name can't be empty", e.message, 'message for an empty name')
end
check_equal(true, LimnexEx.initAPI('sixteen letters!', nil), 'initAPI')
check_equal([3, 1, 1], LimnexEx.version, 'version')
{ renderFrameStart: 4, renderFramePause: 1, renderFrameResume: 1, renderFrameStop: 1 }.each do |name, arity|
  check_equal(arity, LimnexEx.method(name).arity, "arity of #{name}")
end
check_equal(true, LimnexEx.initAPI('another', nil), 'a second initAPI')

LimnexEx.applyEffect
tool = model.tools.active_tool
check(tool.is_a?(LimnexEx::Tool), 'applyEffect selects the tool')
check_equal([tool], LimnexEx.class_variable_get(:@@Tools).keys, 'living tool objects')
LimnexEx.applyEffect
check(!model.tools.active_tool.is_a?(LimnexEx::Tool), 'a second applyEffect deselects it')
LimnexEx.applyEffect
check(model.tools.active_tool.equal?(tool), 'the instance is reused')
check_equal(false, LimnexEx.toolDraw(Object.new, model.active_view), 'a tool of another extension')
check_equal(true, LimnexEx.toolDraw(tool, model.active_view), 'our tool')

Sketchup.quit
check_equal(false, LimnexEx.onTimer, 'a tick after quitting')
check_equal(false, LimnexEx.newModel(model), 'a notification after quitting')
check_equal(false, LimnexEx.applyEffect, 'applyEffect after quitting')
check_equal([], LimnexEx.observed_models, 'observers left attached')
check_equal({}, LimnexEx.class_variable_get(:@@Models), 'model objects left')
puts 'startup ok'
